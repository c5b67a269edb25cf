/*
 * Writes the LFD text file block by block, from the opening block 0 to the totals in block 9.
 * SaveFileTXT checks the period, has each block add its lines and flush them, and finally clears
 * everything for the next file. Every block counts its own lines, and for each register code
 * written an entry is left in block 9, which prints them and the grand total at the end. The order
 * of the blocks therefore matters, and the counters must outlive each flush. Gravado marks a
 * finished block so that it is not written twice.
 */
#include "fiscal_files/LivroFiscalLFD.h"

#include <QFileInfo>
#include <algorithm>

#include "foundation/core/RelogioPrograma.h"

namespace Kestro::PDV::Fiscal {

namespace {

// The child codes of block C, in the order of their 9900 entries.
const QStringList& CodigosBlocoC() {
    // Sets the order of the entries in block 9, not the order of the lines in block C. Codes with
    // no line written get no entry.
    static const QStringList codigos = {
        QStringLiteral("C020"), QStringLiteral("C030"), QStringLiteral("C035"), QStringLiteral("C040"),
        QStringLiteral("C250"), QStringLiteral("C255"), QStringLiteral("C260"), QStringLiteral("C265"),
        QStringLiteral("C300"), QStringLiteral("C305"), QStringLiteral("C310"), QStringLiteral("C315"),
        QStringLiteral("C320"), QStringLiteral("C325"), QStringLiteral("C500"), QStringLiteral("C550"),
        QStringLiteral("C555"), QStringLiteral("C560"), QStringLiteral("C570"), QStringLiteral("C575"),
        QStringLiteral("C600"), QStringLiteral("C605"), QStringLiteral("C610"), QStringLiteral("C615"),
        QStringLiteral("C620"), QStringLiteral("C625"), QStringLiteral("C700"), QStringLiteral("C705"),
        QStringLiteral("C710"), QStringLiteral("C715"), QStringLiteral("C720"), QStringLiteral("C750"),
        QStringLiteral("C755"), QStringLiteral("C770"), QStringLiteral("C775")};
    return codigos;
}

// The repeated children of block 0 after 0100 and 0125, in entry order.
const QStringList& CodigosBloco0() {
    // Works like the list for block C: WriteBloco_0 asks for the count of each code and skips
    // those at zero.
    static const QStringList codigos = {QStringLiteral("0150"), QStringLiteral("0175"), QStringLiteral("0200"),
                                        QStringLiteral("0205"), QStringLiteral("0400"), QStringLiteral("0450"),
                                        QStringLiteral("0460"), QStringLiteral("0465")};
    return codigos;
}

QString DataCurta(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// An Integer held as a date: days since 30 December 1899; 0 is no date.
QDate DataDeDias(int dias) { return dias == 0 ? QDate() : QDate(1899, 12, 30).addDays(dias); }

// Flushes a written block and clears its lines.
void Descarregar(TKacLFD3505& bloco) {
    // Flushing must come before clearing, or the lines would be lost. The line counters are not
    // touched here, because block 9 still adds them up.
    bloco.WriteBuffer();
    bloco.Conteudo().clear();
}

} // namespace

// The enum's numeric value is the index into the table, so value 3 gives "1004". A new enumerator
// needs its code at the same position.
QString CodigoVersaoLFD(TKacLVersaoLeiaute valor) {
    static const char* const codigos[] = {"001", "002", "003", "1004", "1005", "2000"};
    return QString::fromLatin1(codigos[int(valor)]);
}

// The codes have gaps, so index and code part ways: value 5 gives "05" but value 6 gives "15".
// Valid values run from 0 to 19.
QString CodigoFinalidadeLFD(TKacLCodFinalidade valor) {
    static const char* const codigos[] = {"00", "01", "02", "03", "04", "05", "15", "16", "17", "18",
                                          "19", "20", "25", "26", "27", "30", "31", "61", "62", "90"};
    return QString::fromLatin1(codigos[int(valor)]);
}

// Same indexing, with gaps after "08" and "56": value 9 gives "50" and value 16 gives "58".
QString CodigoSituacaoLFD(TKaclSituacaoDocto valor) {
    static const char* const codigos[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08",
                                          "50", "51", "52", "53", "54", "55", "56", "58", "59"};
    return QString::fromLatin1(codigos[int(valor)]);
}

// ---- base of the blocks ----

int TKacLFD3505::Contador(const QString& codigo) const {
    const auto it = std::find_if(FContadores.begin(), FContadores.end(),
                                 [&](const std::pair<QString, int>& c) { return c.first == codigo; });
    // A code never written as a child line answers 0, which callers use to leave out its entry.
    return it == FContadores.end() ? 0 : it->second;
}

void TKacLFD3505::Linha(const QString& codigo, const QString& campos, bool filho) {
    // The fields are joined straight to the code, so `campos` must bring its own delimiters.
    Add(Delimitador + codigo + campos);
    // Every line counts towards the block's total, but only child lines count per code. Three C020
    // lines add 3 to the total and make Contador("C020") 3; the C001 line adds only to the total.
    ++FLinhas;
    if (!filho) return;
    const auto it = std::find_if(FContadores.begin(), FContadores.end(),
                                 [&](const std::pair<QString, int>& c) { return c.first == codigo; });
    if (it == FContadores.end())
        FContadores.emplace_back(codigo, 1);
    else
        ++it->second;
}

void TKacLFD3505::ZerarContadores() {
    FLinhas = 0;
    FContadores.clear();
}

// ---- block 0 ----

void TBloco_0::LimpaRegistros() {
    Registro0000 = {};
    // The period was set on the component and copied into the block, so it is put back after the
    // reset and survives from one file to the next.
    Registro0000.DT_INI = DT_INI;
    Registro0000.DT_FIN = DT_FIN;
    Registro0001 = {};
    Conteudo().clear();
    ZerarContadores();
    Gravado = false;
}

void TBloco_0::WriteRegistro0000() {
    const TRegistro0000& r = Registro0000;
    // The checks come before the line is added, so an exception from any of them keeps the
    // register out of the buffer.
    Check(CNPJValido(r.CNPJ), QStringLiteral("(0-0000) ENTIDADE: O CNPJ \"%s\" digitado é inválido!"), {r.CNPJ});
    Check(UFValida(r.UF), QStringLiteral("(0-0000) ENTIDADE: A UF \"%s\" digitada é inválido!"), {r.UF});
    // The state registration is checked by the rules of the UF, so the UF is checked first.
    Check(IEValida(r.IE, r.UF), QStringLiteral("(0-0000) ENTIDADE: A inscrição estadual \"%s\" digitada é inválida!"),
          {r.IE});
    Linha(QStringLiteral("0000"),
          Texto(QStringLiteral("LFPD")) + Texto(CodigoVersaoLFD(r.COD_VER)) + Texto(QStringLiteral("0")) +
              Texto(CodigoFinalidadeLFD(r.COD_FIN)) + Data(r.DT_INI) + Data(r.DT_FIN) + Texto(QStringLiteral("2")) +
              Texto(QStringLiteral("0")) + Texto(r.NOME) + Digitos(r.CNPJ) + Delimitador + Texto(QStringLiteral("0")) +
              Texto(r.UF) + Digitos(r.IE) + Inteiro(r.COD_MUN, 7) + Texto(r.IM) + Texto(r.SUFRAMA));
}

void TBloco_0::WriteRegistro0001() {
    Linha(QStringLiteral("0001"), Indicador(Registro0001.IND_MOV));
    // Without data the block holds no child. With data, 0005, 0100 and 0125 follow once each, and
    // WriteBloco_0 relies on that when it enters 0100 and 0125 with a fixed 1.
    if (Registro0001.IND_MOV != TKacLIndicadorMovimento::imlComDados) return;

    const TRegistro0005& c = Registro0001.Registro0005;
    Check(CPFValido(c.CPFRESP),
          QStringLiteral("(0-0005) COMPLEMENTO DO CONTRIBUINTE: %s, o CPF \"%s\" digitado é inválido!"),
          {c.NOMERESP, c.CPFRESP});
    // The postal code is checked against the UF of register 0000, so that record must be filled
    // before this one is written.
    Check(CEPValido(c.CEP, Registro0000.UF),
          QStringLiteral("(0-0005) COMPLEMENTO DO CONTRIBUINTE \"%s\": O CEP \"%s\" digitada é inválido para a unidade "
                         "de federação \"%s\"!"),
          {c.NOMERESP, c.CEP, Registro0000.UF});
    Linha(QStringLiteral("0005"),
          Texto(c.NOMERESP) + Texto8(c.CEP) + Texto(c.ENDERECO) + Texto(c.NUM) + Texto(c.COMPL) + Texto(c.BAIRRO) +
              Texto8(c.CEP_CP) + Data(DataDeDias(c.CP)) + Texto(c.FONE) + Texto(c.FAX) + Texto(c.EMAIL),
          true);

    const TRegistro0100& t = Registro0001.Registro0100;
    Check(CPFValido(t.CPF), QStringLiteral("(0-0100) CONTADOR: %s, o CPF \"%s\" digitado é inválido!"),
          {t.NOME, t.CPF});
    Check(CNPJValido(t.CNPJ), QStringLiteral("(0-0100) CONTADOR: %s, o CNPJ \"%s\" digitado é inválido!"),
          {t.NOME, t.CNPJ});
    // The name is trimmed for the test, so one made of spaces is refused too.
    Check(!t.NOME.trimmed().isEmpty(),
          QStringLiteral("(0-0100) CONTADOR: O nome do contabilista/escritório é obrigatório!"));
    Linha(QStringLiteral("0100"),
          Texto(t.NOME) + Digitos(t.CNPJ) + Digitos(t.CPF) + Texto(t.CRC) + Texto(t.UF) + Texto8(t.CEP) +
              Texto(t.ENDERECO) + Texto(t.NUM) + Texto(t.COMPL) + Texto(t.BAIRRO) + Texto8(t.CEP_CF) + Texto(t.CP) +
              Texto(t.FONE) + Texto(t.FAX) + Texto(t.EMAIL),
          true);

    // A record separate from 0100, with the same three checks: filling one does not fill the
    // other.
    const TRegistro0125& a = Registro0001.Registro0125;
    Check(CPFValido(a.CPF), QStringLiteral("(0-0125) CONTADOR: %s, o CPF \"%s\" digitado é inválido!"),
          {a.NOME, a.CPF});
    Check(CNPJValido(a.CNPJ), QStringLiteral("(0-0125) CONTADOR: %s, o CNPJ \"%s\" digitado é inválido!"),
          {a.NOME, a.CNPJ});
    Check(!a.NOME.trimmed().isEmpty(),
          QStringLiteral("(0-0125) CONTADOR: O nome do contabilista/escritório é obrigatório!"));
    Linha(QStringLiteral("0125"),
          Texto(a.NOME) + Digitos(a.CNPJ) + Digitos(a.CPF) + Texto(a.FONE) + Texto(a.FAX) + Texto(a.EMAIL), true);
}

// The extra 1 is this line itself, which is counted only once Linha runs. With data there are five
// lines before it (0000, 0001, 0005, 0100, 0125), so it states 6; without data it states 3.
void TBloco_0::WriteRegistro0990() { Linha(QStringLiteral("0990"), Inteiro(QuantidadeLinhas() + 1)); }

// ---- blocks left empty ----

TBlocoVazioLFD::TBlocoVazioLFD(QChar letra, TKacLIndicadorMovimento inicial) : FLetra(letra), FInicial(inicial) {
    // The initial indicator is also kept in FInicial, so that LimpaRegistros can bring it back
    // after a file.
    FAbertura.IND_MOV = inicial;
}

void TBlocoVazioLFD::LimpaRegistros() {
    FAbertura = {};
    FAbertura.IND_MOV = FInicial;
    Conteudo().clear();
    ZerarContadores();
    Gravado = false;
}

void TBloco_H::LimpaRegistros() {
    TBlocoVazioLFD::LimpaRegistros();
    // The base class clears only the opening record, the lines and the counters; the block's own
    // record is reset here.
    RegistroH001 = {};
}

QStringList TBloco_H::WriteFilhosFixos() {
    const TRegistroH020& r = RegistroH001.RegistroH020;
    // Written whatever the opening's indicator says, since WriteVazio calls this method without
    // testing it.
    Linha(QStringLiteral("H020"), Data(r.DT_INV) + LFill(r.VL_ESTQ, 0, 2, false, u'0', QStringLiteral("#0.##")), true);
    // Returning the codes lets WriteVazio make their entries in block 9 from the counters.
    return {QStringLiteral("H020")};
}

void TBloco_8::LimpaRegistros() {
    TBlocoVazioLFD::LimpaRegistros();
    Registro8001 = {};
}

// ---- block C ----

void TBloco_C::LimpaRegistros() {
    RegistroC001.RegistroC020.Clear();
    RegistroC001.RegistroC550.Clear();
    RegistroC001.RegistroC600.Clear();
    RegistroC001.COD_MUN = 0;
    // Back to "no data": the caller must set the indicator again for the next file, or
    // WriteRegistroC001 stops after the opening line and the filled lists are not written.
    RegistroC001.IND_MOV = TKacLIndicadorMovimento::imlSemDados;
    Conteudo().clear();
    ZerarContadores();
    Gravado = false;
}

void TBloco_C::WriteRegistroC001() {
    Linha(QStringLiteral("C001"), Indicador(RegistroC001.IND_MOV));
    if (RegistroC001.IND_MOV != TKacLIndicadorMovimento::imlComDados) return;
    // The registers are grouped by type, not mixed by date: all C020 lines, then all C550, then
    // all C600, each group in the order it was filled.
    for (int i = 0; i < RegistroC001.RegistroC020.Count(); ++i)
        WriteRegistroC020(RegistroC001.RegistroC020.Items(i));
    for (int i = 0; i < RegistroC001.RegistroC550.Count(); ++i)
        WriteRegistroC550(RegistroC001.RegistroC550.Items(i));
    for (int i = 0; i < RegistroC001.RegistroC600.Count(); ++i)
        WriteRegistroC600(RegistroC001.RegistroC600.Items(i));
}

void TBloco_C::WriteRegistroC020(const TRegistroC020& r) {
    Linha(QStringLiteral("C020"),
          Inteiro(int(r.IND_OPER)) + Inteiro(int(r.IND_EMIT)) + Texto(r.COD_PART) + Texto(r.COD_MOD) +
              Texto(CodigoSituacaoLFD(r.COD_SIT)) + Texto(r.SER) + Texto(r.NUM_DOC) + Data(r.DT_DOC) + Data(r.DT_EMIS) +
              Texto(r.COD_NAT) + Moeda(r.VL_DOC) + Inteiro(int(r.IND_PGTO)) + Moeda(r.VL_DESC) + Moeda(r.VL_MERC) +
              Inteiro(int(r.IND_FRT)) + Moeda(r.VL_FRT) + Moeda(r.VL_SEG) + Moeda(r.VL_OUT_DA) + Moeda(r.VL_BC_ICMS) +
              Moeda(r.VL_ICMS) + Moeda(r.VL_BC_ST) + Moeda(r.VL_ICMS_ST) + Moeda(r.VL_IPI) + Texto(r.COD_INF_OBS),
          true);
}

void TBloco_C::WriteRegistroC550(const TRegistroC550& r) {
    Linha(QStringLiteral("C550"),
          Texto(r.CPF_CONS) + Texto(r.CNPJ_CONS) + Texto(r.COD_MOD) + Texto(CodigoSituacaoLFD(r.COD_SIT)) +
              Texto(r.SER) + Texto(r.SUB) + Texto(r.NUM_DOC) + Data(r.DT_DOC) + Moeda(r.VL_DOC) + Moeda(r.VL_DESC) +
              Moeda(r.VL_MERC) + Moeda(r.VL_BC_ICMS) + Moeda(r.VL_ICMS) + Texto(r.COD_INF_OBS),
          true);
}

void TBloco_C::WriteRegistroC600(const TRegistroC600& r) {
    // Both documents are checked before the line is added, so an exception from either leaves the
    // coupon out of the buffer.
    Check(CPFValido(r.CPF_CONS), QStringLiteral("(C-C600) ENTIDADE: O CPF \"%s\" digitado é inválido!"), {r.CPF_CONS});
    Check(CNPJValido(r.CNPJ_CONS), QStringLiteral("(C-C600) ENTIDADE: O CNPJ \"%s\" digitado é inválido!"),
          {r.CNPJ_CONS});
    Linha(QStringLiteral("C600"),
          Texto(r.CPF_CONS) + Texto(r.CNPJ_CONS) + Texto(r.COD_MOD) + Texto(CodigoSituacaoLFD(r.COD_SIT)) +
              Inteiro(r.ECF_CX) + Texto(r.ECF_FAB) + Inteiro(r.CRO) + Inteiro(r.CRZ) + Texto(r.NUM_DOC) +
              Data(r.DT_DOC) + Moeda(r.VL_DOC) + Moeda(r.VL_CANC_ISS) + Moeda(r.VL_CANC_ICMS) +
              Moeda(r.VL_CANC_ISS + r.VL_CANC_ICMS) + Moeda(r.VL_DESC_ISS) + Moeda(r.VL_DESC_ICMS) +
              Moeda(r.VL_DESC_ISS + r.VL_DESC_ICMS) + Moeda(r.VL_ACMO_ISS) + Moeda(r.VL_ACMO_ICMS) +
              Moeda(r.VL_ACMO_ISS + r.VL_ACMO_ICMS) + Moeda(r.VL_ISS) + Moeda(r.VL_BC_ICMS) + Moeda(r.VL_ICMS) +
              Moeda(r.VL_ISN) + Moeda(r.VL_NT) + Moeda(r.VL_ST),
          true);
}

// Counts itself as 0990 does: a block without data has only C001 before it, so C990 states 2.
void TBloco_C::WriteRegistroC990() { Linha(QStringLiteral("C990"), Inteiro(QuantidadeLinhas() + 1)); }

// ---- block 9 ----

void TBloco_9::LimpaRegistros() {
    // The entries belong to one file; any kept would be listed again in the next.
    Registro9900.clear();
    IND_MOV = TKacLIndicadorMovimento::imlComDados;
    QTD_LIN = 0;
    Conteudo().clear();
    ZerarContadores();
    Gravado = false;
}

void TBloco_9::WriteBloco(int linhasBlocos) {
    // Entries are only gathered at first; the lines come in the loop below. With 10 entries from
    // the other blocks this one is the 11th, the entry for 9900 states 11 + 1 + 2 = 14, and the
    // list does end with 14 entries.
    Entrada(QStringLiteral("9001"), 1);
    Linha(QStringLiteral("9001"), Indicador(IND_MOV));
    // This entry, and those of 9990 and 9999 after it.
    Entrada(QStringLiteral("9900"), int(Registro9900.size()) + 1 + 2);
    // The entries for 9990 and 9999 must be in the list before the loop, although their lines are
    // written after it.
    Entrada(QStringLiteral("9990"), 1);
    Entrada(QStringLiteral("9999"), 1);
    for (const TRegistro9900& e : Registro9900)
        Linha(QStringLiteral("9900"), Texto(e.REG_BLC) + Inteiro(e.QTD_REG_BLC), true);
    // Adds 2 for the 9990 and 9999 lines still to come. With one 9001 line and 14 entries, 15
    // lines exist and 9990 states 17.
    Linha(QStringLiteral("9990"), Inteiro(QuantidadeLinhas() + 2));
    // The 9990 line is now counted, so only 9999 is missing. In the same example 16 + 1 = 17 lines
    // belong to this block, and with 40 lines in the others the file total is 57.
    QTD_LIN = linhasBlocos + QuantidadeLinhas() + 1;
    Linha(QStringLiteral("9999"), Inteiro(QTD_LIN));
}

// ---- the component ----

TKacLFD::TKacLFD() {
    // The default folder is the working directory at construction, made absolute so that it does
    // not follow later changes.
    FPath = QFileInfo(QStringLiteral(".")).absoluteFilePath() + u'/';
    for (TKacLFD3505* b : Blocos()) {
        b->Delimitador = FDelimitador;
        b->TrimString = FTrimString;
        b->CurMascara = FCurMascara;
    }
    // FTexto is not among the blocks returned by Blocos, so each setting has to be given to it
    // separately, here and in the setters below.
    FTexto.Delimitador = FDelimitador;
    FTexto.TrimString = FTrimString;
    FTexto.CurMascara = FCurMascara;
}

// The pointers refer to members of this object and own nothing. A block missing from this list
// would get no settings, no file name and no place in the grand total.
std::vector<TKacLFD3505*> TKacLFD::Blocos() {
    return {&FBloco0, &FBlocoA, &FBlocoB, &FBlocoC, &FBlocoD, &FBlocoE, &FBlocoH,
            &FBlocoI, &FBlocoJ, &FBlocoK, &FBlocoL, &FBlocoZ, &FBloco8, &FBloco9};
}

void TKacLFD::SetPath(const QString& valor) {
    FPath = valor.trimmed();
    if (!FPath.endsWith(u'/')) FPath += u'/';
}

void TKacLFD::SetArquivo(const QString& valor) {
    const QFileInfo info(valor.trimmed());
    FArquivo = info.fileName();
    // Only a value with a folder changes the path: "saida/lfd.txt" sets "saida/" and "lfd.txt",
    // while "lfd.txt" alone keeps the current folder.
    if (valor.contains(u'/')) SetPath(info.path());
}

void TKacLFD::SetDelimitador(const QString& valor) {
    FDelimitador = valor;
    FTexto.Delimitador = valor;
    for (TKacLFD3505* b : Blocos())
        b->Delimitador = valor;
}

void TKacLFD::SetReplaceDelimitador(bool valor) {
    FReplaceDelimitador = valor;
    FTexto.ReplaceDelimitador = valor;
    for (TKacLFD3505* b : Blocos())
        b->ReplaceDelimitador = valor;
}

void TKacLFD::SetTrimString(bool valor) {
    FTrimString = valor;
    FTexto.TrimString = valor;
    for (TKacLFD3505* b : Blocos())
        b->TrimString = valor;
}

void TKacLFD::SetCurMascara(const QString& valor) {
    FCurMascara = valor;
    FTexto.CurMascara = valor;
    for (TKacLFD3505* b : Blocos())
        b->CurMascara = valor;
}

void TKacLFD::SetOnError(TErrorEvent evento) {
    // FTexto gets the handler as well, because the initial checks of the period run on it and not
    // on a block.
    FTexto.OnError = evento;
    for (TKacLFD3505* b : Blocos())
        b->OnError = evento;
}

void TKacLFD::SetDT_INI(const QDate& valor) {
    FDT_INI = valor;
    for (TKacLFD3505* b : Blocos())
        b->DT_INI = valor;
    // Register 0000 prints the dates of its own record, not the block's, so both must be set.
    // LimpaRegistros later restores the record from the block.
    FBloco0.Registro0000.DT_INI = valor;
}

void TKacLFD::SetDT_FIN(const QDate& valor) {
    FDT_FIN = valor;
    for (TKacLFD3505* b : Blocos())
        b->DT_FIN = valor;
    FBloco0.Registro0000.DT_FIN = valor;
}

void TKacLFD::IniciaGeracao() {
    // Lets a caller start the generation early: the call made by SaveFileTXT then does nothing,
    // and the file is not reset again.
    if (FInicializado) return;
    if (FArquivo.trimmed().isEmpty() || FPath.trimmed().isEmpty())
        throw EKacTXTClassErro(QStringLiteral("Caminho ou nome do arquivo não informado!"));
    FTexto.NomeArquivo = FPath + FArquivo;
    FTexto.Reset();
    // Each block flushes on its own, so all of them need the same file name.
    for (TKacLFD3505* b : Blocos()) {
        b->NomeArquivo = FTexto.NomeArquivo;
        b->SetLinhasBuffer(FLinhasBuffer);
        b->Gravado = false;
        b->Conteudo().clear();
    }
    // The Hoje function, when set, replaces the program's clock for the check of the final date.
    const QDate hoje = Hoje ? Hoje() : Kestro::Relogio::Hoje();
    FTexto.Check(FDT_INI.isValid(),
                 QStringLiteral("CHECAGEM INICIAL: Informe a data inicial das informações contidas no arquivo!"));
    FTexto.Check(FDT_FIN.isValid(),
                 QStringLiteral("CHECAGEM INICIAL: Informe a data final das informações contidas no arquivo!"));
    // The period must begin on the first day of a month and end on the last day of one, but may
    // span several: 01/01 to 31/03 passes.
    FTexto.Check(
        FDT_INI.day() == 1,
        QStringLiteral("CHECAGEM INICIAL: A data inicial deve corresponder ao primeiro dia do mês informado!"));
    FTexto.Check(FDT_FIN >= FDT_INI,
                 QStringLiteral("CHECAGEM INICIAL: A data final deve se maior que a data inicial!"));
    // The last day of the period is itself allowed: a period ending on 31/03 can be generated on
    // 31/03.
    FTexto.Check(hoje >= FDT_FIN,
                 QStringLiteral("CHECAGEM INICIAL: A data final \"%s\" não pode ser superior a data atual \"%s\"!"),
                 {DataCurta(FDT_FIN), DataCurta(hoje)});
    // Validity is tested again because an invalid QDate gives 0 both for its day and for the days
    // in its month, and the two would compare equal.
    FTexto.Check(FDT_FIN.isValid() && FDT_FIN.day() == FDT_FIN.daysInMonth(),
                 QStringLiteral("CHECAGEM INICIAL: A data final deve corresponder ao último dia do mês informado!"));
    // Set only after all the checks, so a check that throws makes the next call start from the
    // beginning.
    FInicializado = true;
}

void TKacLFD::LimparTudo() {
    for (TBlocoVazioLFD* b :
         std::initializer_list<TBlocoVazioLFD*>{&FBlocoA, &FBlocoB, &FBlocoD, &FBlocoE, &FBlocoH, &FBlocoI, &FBlocoJ,
                                                &FBlocoK, &FBlocoL, &FBlocoZ, &FBloco8})
        b->LimpaRegistros();
    FBloco0.LimpaRegistros();
    FBlocoC.LimpaRegistros();
    FBloco9.LimpaRegistros();
    FTexto.Conteudo().clear();
    // The next file has to pass through IniciaGeracao again.
    FInicializado = false;
}

void TKacLFD::SaveFileTXT() {
    // Stands outside the try, so a refused name or period leaves the filled registers in place for
    // another attempt.
    IniciaGeracao();
    try {
        WriteBloco_0();
        WriteBloco_A();
        WriteBloco_B();
        WriteBloco_C(true);
        WriteBloco_D();
        WriteBloco_E();
        // Blocks H and 8 do not call the block before them, so their place in the file depends on
        // the order of these calls.
        WriteBloco_H();
        WriteBloco_8();
        WriteBloco_9();
    } catch (...) {
        // A failure while writing also discards the registers, so the caller must fill them again
        // before retrying. The exception itself is passed on unchanged.
        LimparTudo();
        throw;
    }
    LimparTudo();
}

void TKacLFD::WriteBloco_0() {
    if (FBloco0.Gravado) return;
    // Blocks A to E reach this test through the chain of calls, so none of them can be written
    // before IniciaGeracao.
    if (!FInicializado) throw EKacTXTClassErro(QStringLiteral("Métodos \"IniciaGeracao\" não foi executado"));
    // Entries are printed in the order they are made, so each block makes its own as it is
    // written.
    FBloco9.Entrada(QStringLiteral("0000"), 1);
    FBloco9.Entrada(QStringLiteral("0001"), 1);
    FBloco0.WriteRegistro0000();
    FBloco0.WriteRegistro0001();
    if (FBloco0.Registro0001.IND_MOV == TKacLIndicadorMovimento::imlComDados) {
        // Counted, unlike 0100 and 0125 below, so the entry follows the number of lines written.
        if (FBloco0.Contador(QStringLiteral("0005")) > 0)
            FBloco9.Entrada(QStringLiteral("0005"), FBloco0.Contador(QStringLiteral("0005")));
        FBloco9.Entrada(QStringLiteral("0100"), 1);
        FBloco9.Entrada(QStringLiteral("0125"), 1);
        for (const QString& codigo : CodigosBloco0())
            if (FBloco0.Contador(codigo) > 0) FBloco9.Entrada(codigo, FBloco0.Contador(codigo));
    }
    FBloco9.Entrada(QStringLiteral("0990"), 1);
    // Comes after the children, because it reads the line count as it stands.
    FBloco0.WriteRegistro0990();
    Descarregar(FBloco0);
    FBloco0.Gravado = true;
}

void TKacLFD::WriteVazio(TBlocoVazioLFD& bloco) {
    if (bloco.Gravado) return;
    FBloco9.Entrada(bloco.CodigoAbertura(), 1);
    const TOpenBlocos& abertura = bloco.Abertura();
    bloco.Linha(bloco.CodigoAbertura(), bloco.Indicador(abertura.IND_MOV) + bloco.CamposAbertura());
    // The call in the loop's header writes the child lines first; the loop then enters each code
    // with its count.
    for (const QString& codigo : bloco.WriteFilhosFixos())
        FBloco9.Entrada(codigo, bloco.Contador(codigo));
    FBloco9.Entrada(bloco.CodigoFechamento(), 1);
    // Includes the closing line itself: a block with only its opening states 2, and block H with
    // its H020 states 3.
    bloco.Linha(bloco.CodigoFechamento(), bloco.Inteiro(bloco.QuantidadeLinhas() + 1));
    Descarregar(bloco);
    bloco.Gravado = true;
}

void TKacLFD::WriteBloco_A() {
    // The test comes before the call to the previous block, so asking for a finished block does
    // not walk back through the chain.
    if (FBlocoA.Gravado) return;
    WriteBloco_0();
    WriteVazio(FBlocoA);
}

void TKacLFD::WriteBloco_B() {
    if (FBlocoB.Gravado) return;
    WriteBloco_A();
    WriteVazio(FBlocoB);
}

void TKacLFD::WriteBloco_C(bool fechaBloco) {
    if (FBlocoC.Gravado) return;
    WriteBloco_B();
    const bool comDados = FBlocoC.RegistroC001.IND_MOV == TKacLIndicadorMovimento::imlComDados;
    FBloco9.Entrada(QStringLiteral("C001"), 1);
    FBlocoC.WriteRegistroC001();
    // The counters are filled by WriteRegistroC001, so the entries can be made only after it.
    if (comDados)
        for (const QString& codigo : CodigosBlocoC())
            if (FBlocoC.Contador(codigo) > 0) FBloco9.Entrada(codigo, FBlocoC.Contador(codigo));
    // A block without data is closed whatever the caller asks, since nothing more can follow its
    // opening.
    const bool fechar = fechaBloco || !comDados;
    if (fechar) {
        FBloco9.Entrada(QStringLiteral("C990"), 1);
        FBlocoC.WriteRegistroC990();
    }
    Descarregar(FBlocoC);
    FBlocoC.Gravado = fechar;
}

void TKacLFD::WriteBloco_D() {
    if (FBlocoD.Gravado) return;
    WriteBloco_C(true);
    WriteVazio(FBlocoD);
}

void TKacLFD::WriteBloco_E() {
    if (FBlocoE.Gravado) return;
    WriteBloco_D();
    WriteVazio(FBlocoE);
}

void TKacLFD::WriteBloco_H() { WriteVazio(FBlocoH); }

void TKacLFD::WriteBloco_I() {
    // No test of its own: WriteBloco_H and WriteVazio both return at once for a finished block.
    WriteBloco_H();
    WriteVazio(FBlocoI);
}

void TKacLFD::WriteBloco_J() {
    if (FBlocoJ.Gravado) return;
    WriteBloco_I();
    WriteVazio(FBlocoJ);
}

void TKacLFD::WriteBloco_K() {
    if (FBlocoK.Gravado) return;
    WriteBloco_J();
    WriteVazio(FBlocoK);
}

void TKacLFD::WriteBloco_L() {
    if (FBlocoL.Gravado) return;
    WriteBloco_K();
    WriteVazio(FBlocoL);
}

void TKacLFD::WriteBloco_Z() {
    if (FBlocoZ.Gravado) return;
    WriteBloco_H();
    WriteVazio(FBlocoZ);
}

void TKacLFD::WriteBloco_8() { WriteVazio(FBloco8); }

void TKacLFD::WriteBloco_9() {
    if (FBloco9.Gravado) return;
    WriteBloco_8();
    // Works because flushing keeps the counters. A block that was not written has a count of zero
    // and adds nothing.
    int linhas = 0;
    for (TKacLFD3505* b : Blocos())
        if (b != &FBloco9) linhas += b->QuantidadeLinhas();
    // Block 9 receives the total of the others and adds its own lines, so it must be the last one
    // written.
    FBloco9.WriteBloco(linhas);
    Descarregar(FBloco9);
    FBloco9.Gravado = true;
}

} // namespace Kestro::PDV::Fiscal
