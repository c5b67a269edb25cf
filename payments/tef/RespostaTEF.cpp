/*
 * Keeps a TEF response as lines of the form "id-sequence = value" and derives the typed fields of
 * the response objects from them. Values arrive one by one through
 * TKacTEFRespCliSiTef::GravaInformacao, which escapes them, or all at once from a file through
 * LeArquivo; ParaBytes turns the lines back into file bytes. The lines stay sorted with one per
 * key, and ConteudoToProperty walks them in that order to fill the fields, so the order decides
 * which field sees which earlier result, above all for the total. Fields stored by GravaInformacao
 * reach the properties only once ConteudoToProperty runs.
 */
#include "payments/tef/RespostaTEF.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/LeituraArquivo.h"
#include "foundation/core/RelogioPrograma.h"
#include "sale/Valores.h"

namespace Kestro::PDV::TEF {

namespace {

using Infraestrutura::CodificacaoPadraoSistema;

QString Digitos(const QString& texto) {
    QString r;
    for (const QChar c : texto)
        if (c.isDigit()) r.append(c);
    return r;
}

// The one ordering of the stored lines; the binary search in Inserir is valid only while each
// insertion uses it. It compares text, not numbers: "-" sorts before the digits, so "1002-000"
// falls between the 100 and the 101 lines, and "4029-000" after 146 but before 899.
bool MenorLinha(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

// A line without " = " is its own key.
QString ChaveDaLinha(const QString& linha) {
    const qsizetype p = linha.indexOf(QStringLiteral(" = "));
    return p < 0 ? linha : linha.left(p);
}

// -1 for a character that is no hexadecimal digit, which makes AsBinary keep the sequence as plain
// text.
int HexDigito(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Every line of a receipt field: CR LF, CR or LF each end one line.
QStringList LinhasComprovante(const QString& texto) {
    if (texto.isEmpty()) return {};
    // CR LF must be the first alternative, or one Windows line end would count as two and put a
    // blank line between the printed ones.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = texto.split(quebra);
    // A break that ends the text is a terminator, not one more line: "A\r\nB\r\n" gives two lines.
    // Only one empty line is dropped, so further blank lines at the end of a receipt stay.
    if (linhas.size() > 1 && linhas.last().isEmpty()) linhas.removeLast();
    return linhas;
}

// Midnight of the day; an invalid date gives an invalid moment, which callers test with isValid.
QDateTime ComoMomento(const QDate& data) { return data.isValid() ? QDateTime(data, QTime(0, 0)) : QDateTime(); }

// Rounds the four stored decimals to cents, halves away from zero. The remainder carries the sign
// of the amount, hence the two tests: 1.2350 is 12350 raw, quotient 123 and remainder 50, so 124;
// -1.2350 gives -124.
int64_t CentavosAfastandoDoZero(Currency valor) {
    const int64_t bruto = valor.Raw();
    const int64_t q = bruto / 100, r = bruto % 100;
    if (r >= 50) return q + 1;
    if (r <= -50) return q - 1;
    return q;
}

} // namespace

// --- Readings ----------------------------------------------------------------------------

int64_t TKacTEFLinhaInformacao::AsInt64() const {
    // Text that is no integer reads as 0, the same as a missing field; a caller that must tell
    // them apart has to parse the text itself, as field 161 does.
    bool ok = false;
    const qlonglong v = FValor.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// The digits are taken as cents and the separators merely dropped, so "12,34" and "1234" are both
// 12.34, while "12" is 0.12. Unreadable text and an amount beyond the range of Currency both give
// zero instead of raising.
Currency TKacTEFLinhaInformacao::AsValor() const {
    QString t = FValor.trimmed();
    t.remove(u',');
    t.remove(u'.');
    bool ok = false;
    const qlonglong centavos = t.toLongLong(&ok);
    if (!ok) return {};
    try {
        return Currency::FromScaled(centavos, 2);
    } catch (const Kestro::Exception&) {
        return {};
    }
}

// Day first, with or without separators: eight digits are ddMMyyyy, six are ddMMyy.
QDate TKacTEFLinhaInformacao::AsDate() const {
    const QString d = Digitos(FValor);
    if (d.size() == 8) return QDate::fromString(d, QStringLiteral("ddMMyyyy"));
    if (d.size() == 6) {
        // A two-digit year is placed in the current century: with the clock in 2025, "310726" is
        // 31 July 2026. An impossible day or month yields an invalid date.
        const int seculo = Kestro::Relogio::Hoje().year() / 100 * 100;
        return QDate(seculo + d.mid(4, 2).toInt(), d.mid(2, 2).toInt(), d.left(2).toInt());
    }
    return {};
}

// Year first, unlike AsDate: fourteen digits are yyyyMMddHHmmss, eight are a date at midnight. Any
// other count, or an impossible date or time, gives an invalid moment.
QDateTime TKacTEFLinhaInformacao::AsTimeStamp() const {
    const QString d = Digitos(FValor);
    if (d.size() != 14 && d.size() != 8) return {};
    const QDate data = QDate::fromString(d.left(8), QStringLiteral("yyyyMMdd"));
    const QTime hora = d.size() == 14 ? QTime::fromString(d.mid(8, 6), QStringLiteral("HHmmss")) : QTime(0, 0);
    if (!data.isValid() || !hora.isValid()) return {};
    return QDateTime(data, hora);
}

// Undoes Escapar: each "\xNN" becomes one byte, so "\x0D\x0A" is a CR LF pair again. A sequence
// cut short or with a non-hexadecimal digit is copied as it stands.
QByteArray TKacTEFLinhaInformacao::AsBinary() const {
    const QByteArray bruto = CodificacaoPadraoSistema()->Codificar(FValor);
    QByteArray r;
    r.reserve(bruto.size());
    for (qsizetype i = 0; i < bruto.size(); ++i) {
        if (bruto[i] == '\\' && i + 3 < bruto.size() && (bruto[i + 1] == 'x' || bruto[i + 1] == 'X')) {
            const int a = HexDigito(bruto[i + 2]), b = HexDigito(bruto[i + 3]);
            if (a >= 0 && b >= 0) {
                r.append(static_cast<char>(a * 16 + b));
                // Skips the three characters after the backslash; the loop's own increment skips
                // the backslash.
                i += 3;
                continue;
            }
        }
        r.append(bruto[i]);
    }
    return r;
}

// Bytes are restored before decoding because an escaped character exists only as the bytes of the
// system's encoding.
QString TKacTEFLinhaInformacao::AsTexto() const { return CodificacaoPadraoSistema()->Decodificar(AsBinary()); }

TKacTEFLinha TKacTEFLinha::Ler(const QString& linha) {
    TKacTEFLinha l;
    l.Linha = linha;
    // Only the first " = " separates, so the value may contain the same text. Without one, just
    // the raw line is set.
    const qsizetype igual = linha.indexOf(QStringLiteral(" = "));
    if (igual < 0) return l;
    const QString chave = linha.left(igual);
    l.Informacao = linha.mid(igual + 3);
    // 1-based position of the key's first "-", at least 4.
    qsizetype p = chave.indexOf(u'-') + 1;
    // The identifier has three or more digits: "100-000" gives p = 4, thus 100 and sequence "000";
    // "1002-000" gives p = 5, thus 1002. The minimum covers a key with no dash or one too early;
    // parts that do not parse become 0.
    if (p < 4) p = 4;
    bool ok = false;
    l.Identificacao = chave.left(p - 1).toInt(&ok);
    if (!ok) l.Identificacao = 0;
    l.Sequencia = chave.mid(p, 3).toInt(&ok);
    if (!ok) l.Sequencia = 0;
    return l;
}

// --- Content -----------------------------------------------------------------------------

QString TKacTEFArquivo::Chave(int identificacao, int sequencia) {
    // Three digits are a minimum width, not a limit: identifier 29 gives "029-000" and 1002 gives
    // "1002-000". The padding is what makes the text order follow the numbers below 1000.
    return QStringLiteral("%1-%2").arg(identificacao, 3, 10, QLatin1Char('0')).arg(sequencia, 3, 10, QLatin1Char('0'));
}

// Leaves only bytes 32 to 127 in the line. CR and LF have to be escaped since LerBytes splits the
// file at them, and a receipt field holds many.
QString TKacTEFArquivo::Escapar(const QByteArray& bytes) {
    QString r;
    r.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 127)
            r += QStringLiteral("\\x") + QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        else
            r.append(QLatin1Char(c));
    }
    return r;
}

qsizetype TKacTEFArquivo::IndiceChave(const QString& chave) const {
    // The separator belongs to the prefix, so a key cannot match a longer one that merely starts
    // with it.
    const QString prefixo = chave + QStringLiteral(" = ");
    for (qsizetype i = 0; i < FLinhas.size(); ++i)
        if (FLinhas[i].startsWith(prefixo)) return i;
    return -1;
}

// A line whose key is already stored replaces the old one. The removal comes before the search for
// the position, which would otherwise be off by one whenever the old line sorts earlier.
void TKacTEFArquivo::Inserir(const QString& linha) {
    const qsizetype i = IndiceChave(ChaveDaLinha(linha));
    if (i >= 0) FLinhas.removeAt(i);
    const auto pos = std::lower_bound(FLinhas.begin(), FLinhas.end(), linha, MenorLinha);
    FLinhas.insert(pos, linha);
}

// A missing key reads as an empty value, hence zero or an invalid date in the typed readings;
// Contem tells whether the key is there.
TKacTEFLinhaInformacao TKacTEFArquivo::LeInformacao(int identificacao, int sequencia) const {
    const qsizetype i = IndiceChave(Chave(identificacao, sequencia));
    if (i < 0) return TKacTEFLinhaInformacao();
    return TKacTEFLinhaInformacao(TKacTEFLinha::Ler(FLinhas[i]).Informacao);
}

bool TKacTEFArquivo::Contem(int identificacao, int sequencia) const {
    return IndiceChave(Chave(identificacao, sequencia)) >= 0;
}

void TKacTEFArquivo::GravaInformacao(int identificacao, int sequencia, const QString& valor) {
    const QString chave = Chave(identificacao, sequencia);
    // Writing an empty value removes the key. The typed writers rely on this to store zero, an
    // invalid date or no bytes as absence.
    if (valor.isEmpty()) {
        const qsizetype i = IndiceChave(chave);
        if (i >= 0) FLinhas.removeAt(i);
        return;
    }
    Inserir(chave + QStringLiteral(" = ") + valor);
}

void TKacTEFArquivo::GravaInteiro(int identificacao, int sequencia, int64_t valor) {
    GravaInformacao(identificacao, sequencia, valor == 0 ? QString() : QString::number(valor));
}

void TKacTEFArquivo::GravaValor(int identificacao, int sequencia, Currency valor) {
    const int64_t centavos = CentavosAfastandoDoZero(valor);
    if (centavos == 0) {
        GravaInformacao(identificacao, sequencia, {});
        return;
    }
    // At least three digits, so that an amount below one unit keeps its cents visible: 0.05 is
    // written "005" and -0.05 "-005". AsValor reads both back to the same amount.
    QString t = QString::number(centavos < 0 ? -centavos : centavos).rightJustified(3, u'0');
    if (centavos < 0) t.prepend(u'-');
    GravaInformacao(identificacao, sequencia, t);
}

void TKacTEFArquivo::GravaData(int identificacao, int sequencia, const QDate& data) {
    GravaInformacao(identificacao, sequencia, data.isValid() ? data.toString(QStringLiteral("ddMMyyyy")) : QString());
}

void TKacTEFArquivo::GravaDataHora(int identificacao, int sequencia, const QDateTime& momento) {
    GravaInformacao(identificacao, sequencia,
                    momento.isValid() ? momento.toString(QStringLiteral("yyyyMMddHHmmss")) : QString());
}

void TKacTEFArquivo::GravaBinario(int identificacao, int sequencia, const QByteArray& bytes) {
    GravaInformacao(identificacao, sequencia, Escapar(bytes));
}

void TKacTEFArquivo::AdicionarLinha(const QString& linha) {
    // The CR LF that ends the last line in ParaBytes leaves an empty piece after the split,
    // dropped here.
    if (!linha.isEmpty()) Inserir(linha);
}

QByteArray TKacTEFArquivo::ParaBytes() const {
    QByteArray r;
    const auto codificacao = CodificacaoPadraoSistema();
    for (const QString& linha : FLinhas) {
        r += codificacao->Codificar(linha);
        r += "\r\n";
    }
    return r;
}

// Replaces the whole content. Lines go through Inserir, so a file in another order is sorted, and
// the last of two lines with one key wins.
void TKacTEFArquivo::LerBytes(const QByteArray& bytes) {
    FLinhas.clear();
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    for (const QString& linha : CodificacaoPadraoSistema()->Decodificar(bytes).split(quebra))
        AdicionarLinha(linha);
}

// --- Response ------------------------------------------------------------------------------

void TKacTEFResp::Assign(const TKacTEFResp& origem) {
    if (&origem != this) TKacTEFResp::operator=(origem);
    ConteudoToProperty();
}

void TKacTEFResp::Clear() { TKacTEFResp::operator=(TKacTEFResp()); }

// Sets the field and its line together, so that the flag is written with the content and found
// again on reading. False is stored as "N", not by removing the line.
void TKacTEFResp::SetCNFEnviado(bool enviado) {
    FCNFEnviado = enviado;
    Conteudo.GravaInformacao(Interno::Campo, Interno::CNFEnviado, enviado ? QStringLiteral("S") : QStringLiteral("N"));
}

// Fills the BIN and the last four digits from the card number only where they are still empty;
// fields 136 and 1190 sort before 2021, so their values take precedence. "123456******7890" gives
// "123456" and "7890".
void TKacTEFResp::SetPAN(const QString& pan) {
    const QString t = pan.trimmed();
    if (t == FPAN) return;
    FPAN = t;
    if (t.isEmpty()) return;
    if (BIN.isEmpty()) {
        QString inicio;
        for (const QChar c : t) {
            if (!c.isDigit() || inicio.size() == 6) break;
            inicio.append(c);
        }
        // Fewer than six leading digits are accepted only from a masked number: "1234********7890"
        // gives "1234", while a short number without "*" leaves the BIN empty.
        if (inicio.size() == 6 || t.contains(u'*')) BIN = inicio;
    }
    if (NFCeSAT.UltimosQuatroDigitos.isEmpty()) {
        QString fim;
        // Walks back from the end and stops at the first non-digit, so a number masked near its
        // end yields fewer than four digits, or none.
        for (qsizetype i = t.size() - 1; i >= 0 && t[i].isDigit() && fim.size() < 4; --i)
            fim.prepend(t[i]);
        NFCeSAT.UltimosQuatroDigitos = fim;
    }
}

void TKacTEFResp::ProcessarTipoInterno(const TKacTEFLinha& linha) {
    const TKacTEFLinhaInformacao info(TKacTEFLinhaInformacao(linha.Informacao).AsTexto());
    switch (linha.Sequencia) {
    case Interno::CNFEnviado: FCNFEnviado = info.AsString().trimmed().toUpper() == u"S"; break;
    case Interno::Header: Header = info.AsString(); break;
    case Interno::ID: ID = info.AsInteger(); break;
    case Interno::DocumentoVinculado: DocumentoVinculado = info.AsString(); break;
    // Added, not assigned: the CliSiTef reading may already hold a withdrawal or a discount in the
    // total by the time this line comes. That reading must therefore start the total from zero.
    case Interno::ValorTotal: ValorTotal += info.AsValor(); break;
    case Interno::Rede: Rede = info.AsString(); break;
    case Interno::Confirmar: Confirmar = info.AsString().trimmed().compare(u"true", Qt::CaseInsensitive) == 0; break;
    case Interno::IdPagamento: IdPagamento = info.AsInteger(); break;
    case Interno::IdRespostaFiscal: IdRespostaFiscal = info.AsInteger(); break;
    case Interno::SerialPOS: SerialPOS = info.AsString(); break;
    case Interno::Estabelecimento: Estabelecimento = info.AsString(); break;
    default: break;
    }
}

void TKacTEFResp::ConteudoToProperty() {
    for (qsizetype i = 0; i < Conteudo.Linhas().size(); ++i) {
        const TKacTEFLinha linha = TKacTEFLinha::Ler(Conteudo.Linhas()[i]);
        if (linha.Identificacao == Interno::Campo) ProcessarTipoInterno(linha);
    }
}

void TKacTEFResp::LeArquivo(const QString& nomeArquivo) {
    // The old state goes first, so a file that cannot be read leaves an empty response, not the
    // previous one.
    Clear();
    try {
        Conteudo.LerBytes(LerArquivoRegular(nomeArquivo, TamanhoMaximoRespostaTEF));
    } catch (const ERecusaArquivo& e) {
        // Absence gets its own message; every other refusal, such as one raised for the size
        // limit, keeps its text but becomes the same EKacTEFArquivo for the caller.
        if (e.Motivo() == TMotivoRecusaArquivo::Ausente)
            throw EKacTEFArquivo(QStringLiteral("Arquivo: %1 não encontrado").arg(nomeArquivo));
        throw EKacTEFArquivo(e.Mensagem());
    }
    try {
        ConteudoToProperty();
    } catch (const Kestro::EConvertError& e) {
        // Adds the file name to the message, since the conversion that fails knows only the value.
        throw Kestro::EConvertError(QStringLiteral("%1 (arquivo %2)").arg(e.Mensagem(), nomeArquivo));
    }
}

// --- CliSiTef response ---------------------------------------------------------------------

bool TKacTEFRespCliSiTef::CampoRepetido(int id) {
    // Fields kept once per occurrence, with sequences from 1. Any other field has the single
    // sequence 0, where a later value replaces the earlier.
    return id == 141 || id == 142 || (id >= 160 && id <= 164) || id == 211 || (id >= 600 && id <= 607) ||
           (id >= 611 && id <= 624) || id == 1319;
}

void TKacTEFRespCliSiTef::GravaInformacao(int identificacao, const QByteArray& informacao) {
    int sequencia = 0;
    if (CampoRepetido(identificacao)) {
        sequencia = 1;
        // Takes the first free sequence: with 601-001 and 601-002 stored, the next 601 becomes
        // 601-003.
        while (Conteudo.Contem(identificacao, sequencia))
            ++sequencia;
    }
    Conteudo.GravaBinario(identificacao, sequencia, informacao);
}

void TKacTEFRespCliSiTef::ConteudoToProperty() {
    // Clears what the walk accumulates or sets only in some cases, so reading the same lines twice
    // gives the same total. Most other fields keep their former value when their line is absent.
    ValorTotal = {};
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    Debito = Credito = Voucher = Digitado = false;

    const auto texto = [this](int id, int seq) { return Conteudo.LeInformacao(id, seq).AsTexto().trimmed(); };
    // By index over the live list: field 146 may write 899-103, which sorts after it.
    for (qsizetype i = 0; i < Conteudo.Linhas().size(); ++i) {
        const TKacTEFLinha linha = TKacTEFLinha::Ler(Conteudo.Linhas()[i]);
        const QString valor = TKacTEFLinhaInformacao(linha.Informacao).AsTexto();
        const TKacTEFLinhaInformacao info(valor);
        if (linha.Identificacao == Interno::Campo) {
            ProcessarTipoInterno(linha);
            continue;
        }
        // The value of 607 is the number of a title, whose data lie in the other fields under that
        // sequence: "2" reads 600-002, 601-002 and so on. They are looked up directly, so their
        // place in the order does not matter.
        if (linha.Identificacao == 607) {
            const int s = info.AsInteger();
            // Title 1 starts the list afresh; without this a second reading would append the same
            // titles again.
            if (s == 1) CorrespBancarios.Itens.clear();
            TKacTEFRespCB cb;
            cb.DataVencimento = ComoMomento(Conteudo.LeInformacao(600, s).AsDate());
            cb.ValorPago = Conteudo.LeInformacao(601, s).AsValor();
            cb.ValorOriginal = Conteudo.LeInformacao(602, s).AsValor();
            cb.Acrescimo = Conteudo.LeInformacao(603, s).AsValor();
            cb.Desconto = Conteudo.LeInformacao(604, s).AsValor();
            cb.DataPagamento = ComoMomento(Conteudo.LeInformacao(605, s).AsDate());
            cb.NSUTransacaoCB = texto(611, s);
            cb.TipoDocumento = Conteudo.LeInformacao(612, s).AsInteger();
            cb.NSUCancelamento = texto(623, s);
            cb.Documento = texto(624, s);
            CorrespBancarios.Itens.append(cb);
            continue;
        }
        // Fields 161 and 613 fall in the repeating ranges: their first occurrence counts.
        const bool primeira = linha.Sequencia == 1 && (linha.Identificacao == 161 || linha.Identificacao == 613);
        // Later occurrences of repeating fields are not single properties and must not overwrite
        // one.
        if (linha.Sequencia != 0 && !primeira) continue;
        switch (linha.Identificacao) {
        case 29: Digitado = valor == u"True"; break;
        // Two digits for the card type, then two for the operation: "0203" is credit, in
        // installments by parcADM. If the first pair is no number the three type flags stay false;
        // if the second is missing or unreadable, c is -1 and the operation opOutras.
        case 100: {
            ModalidadePagto = valor;
            Finalizacao = valor;
            bool ok = false;
            const int tipo = valor.left(2).toInt(&ok);
            if (ok) {
                Debito = tipo == 1;
                Credito = tipo == 2;
                Voucher = tipo == 3;
            }
            int c = valor.mid(2, 2).toInt(&ok);
            if (!ok) c = -1;
            if (c == 2)
                ParceladoPor = TKacTEFRespParceladoPor::parcLoja;
            else if (c == 3)
                ParceladoPor = TKacTEFRespParceladoPor::parcADM;
            TipoOperacao = c == 0             ? TKacTEFRespTipoOperacao::opAvista
                           : c == 1           ? TKacTEFRespTipoOperacao::opPreDatado
                           : c == 2 || c == 3 ? TKacTEFRespTipoOperacao::opParcelado
                                              : TKacTEFRespTipoOperacao::opOutras;
            break;
        }
        case 101: ModalidadePagtoExtenso = valor; break;
        case 102: ModalidadePagtoDescrita = valor; break;
        case 105:
            DataHoraTransacaoComprovante = DataHoraTransacaoHost = DataHoraTransacaoLocal = info.AsTimeStamp();
            break;
        case 106: IdCarteiraDigital = valor; break;
        case 107: NomeCarteiraDigital = valor; break;
        case 120: Autenticacao = valor; break;
        case 121: ImagemComprovante1aVia = LinhasComprovante(valor); break;
        case 122: ImagemComprovante2aVia = LinhasComprovante(valor); break;
        case 123: TipoTransacao = info.AsInteger(); break;
        case 130:
            // Sorts before 146, so a withdrawal makes the total non-zero and 146 then leaves it
            // alone: 20.00 here and 100.00 in 899-103 end as 120.00.
            Saque = info.AsValor();
            ValorTotal += Saque;
            break;
        case 131: Instituicao = valor; break;
        case 132: CodigoBandeiraPadrao = valor; break;
        case 133: NSU_TEF = valor; break;
        case 134: NSU = valor; break;
        case 135: CodigoAutorizacaoTransacao = valor; break;
        case 136: BIN = valor; break;
        case 139: ValorEntradaCDC = info.AsValor(); break;
        case 140: DataEntradaCDC = ComoMomento(info.AsDate()); break;
        case 146:
            ValorOriginal = info.AsValor();
            if (ValorTotal.IsZero()) {
                ValorTotal = ValorOriginal;
                // The original value already is the total, so the stored one is set to "0" or it
                // would be added again when the walk reaches it. With 100.00 here and a discount
                // of 10.00 in 4029, the total is 90.00 and the later line adds nothing. This
                // changes the content itself, and a new reading gives the same result.
                Conteudo.GravaInformacao(Interno::Campo, Interno::ValorTotal, QStringLiteral("0"));
            }
            break;
        case 156: Rede = valor; break;
        case 157: Estabelecimento = valor; break;
        case 158: CodigoRedeAutorizada = valor; break;
        case 161: {
            // Parsed strictly, unlike the other integers: a payment index silently read as 0 would
            // tie the response to the wrong payment. An internal IdPagamento line sorts later and
            // overrides this one.
            bool ok = false;
            IdPagamento = valor.trimmed().toInt(&ok);
            if (!ok)
                throw Kestro::EConvertError(
                    QStringLiteral("'%1' não é um valor inteiro válido (campo 161 da resposta TEF)").arg(valor));
            break;
        }
        case 501: TipoPessoa = info.AsInteger() == 0 ? u'J' : u'F'; break;
        case 502: DocumentoPessoa = valor; break;
        case 504: TaxaServico = info.AsValor(); break;
        case 505:
        // When both fields are present, 511 comes later and its count stands.
        case 511: QtdParcelas = info.AsInteger(); break;
        case 506: DataPreDatado = ComoMomento(info.AsDate()); break;
        case 515: DataHoraTransacaoCancelada = ComoMomento(info.AsDate()); break;
        case 516: NSUTransacaoCancelada = valor; break;
        case 527: DataVencimento = ComoMomento(info.AsDate()); break;
        case 584: QRCode = valor; break;
        case 589: CodigoOperadoraCelular = valor; break;
        case 590: NomeOperadoraCelular = valor; break;
        case 591: ValorRecargaCelular = info.AsValor(); break;
        case 592: NumeroRecargaCelular = valor; break;
        case 609: CorrespBancarios.TotalTitulos = info.AsValor(); break;
        case 610: CorrespBancarios.TotalTitulosNaoPago = info.AsValor(); break;
        case 613:
            CMC7 = valor;
            // Six characters from position 20, counting from zero; a shorter CMC7 leaves the
            // cheque number empty or partial.
            Cheque = valor.mid(20, 6);
            break;
        case 626: Banco = valor; break;
        case 627: Agencia = valor; break;
        case 628: AgenciaDC = valor; break;
        case 629: Conta = valor; break;
        case 630: ContaDC = valor; break;
        case 950: NFCeSAT.CNPJCredenciadora = valor; break;
        case 951: NFCeSAT.Bandeira = valor; break;
        case 952: NFCeSAT.Autorizacao = valor; break;
        case 953: NFCeSAT.CodCredenciadora = valor; break;
        case 1002: NFCeSAT.DataExpiracao = valor; break;
        case 1003: NFCeSAT.DonoCartao = valor; break;
        case 1190: NFCeSAT.UltimosQuatroDigitos = valor; break;
        case 2021: SetPAN(valor); break;
        case 4029:
            Desconto = info.AsValor();
            // Runs after 146 and before the stored total, so the discount applies whichever of the
            // two supplies the amount.
            ValorTotal -= Desconto;
            break;
        case 4153: CodigoPSP = valor; break;
        case 4249: EndToEndID = valor; break;
        default: break;
        }
    }

    QtdLinhasComprovante = static_cast<int>(std::max(ImagemComprovante1aVia.size(), ImagemComprovante2aVia.size()));
    // Replaces whatever the internal Confirmar line set during the walk. An entry of function 130
    // is always to be confirmed, even with no copies; otherwise a response without copies never
    // is, and one with copies is unless its line says "false". A missing line therefore counts as
    // yes.
    if (Conteudo.LeInformacao(Interno::Campo, Interno::Funcao).AsInteger() == 130)
        Confirmar = true;
    else if (QtdLinhasComprovante == 0)
        Confirmar = false;
    else
        Confirmar =
            Conteudo.LeInformacao(Interno::Campo, Interno::Confirmar).AsString().trimmed().toLower() != u"false";
    Sucesso = !NSU_TEF.isEmpty() || Confirmar || QtdLinhasComprovante > 0;
    // A transaction the library listed as pending is finalised by its document, also once read back from its file.
    if (Conteudo.LeInformacao(Interno::Campo, Interno::Funcao).AsInteger() == 130 && Finalizacao.isEmpty())
        Finalizacao = DocumentoVinculado;

    Parcelas.clear();
    // Built after the walk because it needs the final total, the NSU and the host's moment.
    if (QtdParcelas > 0) {
        const Currency quantidade = Currency::FromInt(QtdParcelas);
        // The magnitude is divided and the sign put back, so a negative total is shared exactly
        // like the positive one.
        const Currency parte = ValorTotal.IsNegative() ? -Vendas::QuocienteArredondado(-ValorTotal, quantidade, 2)
                                                       : Vendas::QuocienteArredondado(ValorTotal, quantidade, 2);
        Currency distribuido;
        for (int i = 1; i <= QtdParcelas; ++i) {
            TKacTEFRespParcela p;
            if (i == 1) {
                p.Vencimento = ComoMomento(Conteudo.LeInformacao(140, 1).AsDate());
                p.Valor = Conteudo.LeInformacao(524, 1).AsValor();
            } else {
                // From the second installment on, the due date is its own 140 date plus the days
                // in 508; without a valid date it is left to the fallback below.
                const QDate base = Conteudo.LeInformacao(140, i).AsDate();
                if (base.isValid()) p.Vencimento = ComoMomento(base.addDays(Conteudo.LeInformacao(508, i).AsInteger()));
                p.Valor = Conteudo.LeInformacao(525, i).AsValor();
            }
            p.NSUParcela = NSU;
            // No date in the response: 30 days per installment after the transaction, so three
            // fall due after 30, 60 and 90 days. Without the host's moment the date stays invalid.
            if (!p.Vencimento.isValid() && DataHoraTransacaoHost.isValid())
                p.Vencimento = DataHoraTransacaoHost.addDays(30LL * i);
            if (p.Valor <= Currency()) {
                // The last installment takes the remainder so that the cents add up. When no
                // installment brings a value, 100.00 in three with a share of 33.33 gives 33.33,
                // 33.33 and 33.34.
                p.Valor = i == QtdParcelas ? ValorTotal - distribuido : parte;
                distribuido += parte;
            }
            Parcelas.append(p);
        }
    }
}

} // namespace Kestro::PDV::TEF
