/*
 * Keeps one database row as texts keyed by column name and turns them back into typed parameters
 * for an update or an insert. The column list given at construction drives the select, the
 * comparison, the conversion and the written statement. Carregar fills FCarregados and FAtuais
 * with the same texts, DefinirValor touches only FAtuais, and the difference between the two is
 * what an existing row gets written. The expected order is Carregar, edits, Gravar inside a
 * transaction, commit, then Confirmar, which has no effect unless Gravar executed a statement.
 */
#include "composition/settings/RegistroCentral.h"

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Composicao {

using BancoDados::TValor;
using Configuracao::TSegredosBanco;

namespace {

using T = TTipoColuna;

// ID_EMPRESA is left out on purpose: Gravar adds the key column itself, so listing it here would
// name it twice in the insert.
std::vector<TColunaRegistro> ColunasEmpresa() {
    std::vector<TColunaRegistro> c;
    for (const char* nome : {"RAZAO_SOCIAL", "NOME_FANTASIA", "CNPJ", "INSCR_ESTADUAL", "INSCR_MUNICIPAL", "CEP", "UF",
                             "CIDADE", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CONTATO", "FONE", "EMAIL"})
        c.push_back({QString::fromLatin1(nome), T::Texto});
    c.push_back({QStringLiteral("CRT"), T::Inteiro});
    return c;
}

// The type picks the conversion in ValorBanco, so it must fit the texts the column holds:
// BAL_STOP_BITS starts as "s2" and has to be Texto, while BAL_DATA_BITS starts as "8" and can be
// Inteiro.
std::vector<TColunaRegistro> ColunasTerminal() {
    const std::pair<const char*, T> colunas[] = {
        {"APP_TIPO", T::Texto},
        {"CONTROLAR_TURNO", T::Marca},
        {"TELA_INTEIRA", T::Marca},
        {"LOGOMARCA", T::Texto},
        {"PIX_CHAVE", T::Texto},
        {"NFE_WS_TIPO_AMBIENTE", T::Texto},
        {"NFE_WS_UF_DESTINO", T::Texto},
        {"NFE_TOKEN_ID", T::Texto},
        {"NFE_TOKEN_NUMERO", T::Texto},
        {"NFE_CERTIFICADO_NUMERO", T::Texto},
        {"NFE_CERTIFICADO_SENHA", T::Texto},
        {"NFE_WS_TIPO_SSL", T::Inteiro},
        {"TEF_SITEF", T::Marca},
        {"TEF_TEFDIAL", T::Marca},
        {"TEF_TEFDISC", T::Marca},
        {"TEF_HIPERTEF", T::Marca},
        {"SITEF_IP", T::Texto},
        {"SITEF_LOJA", T::Texto},
        {"SITEF_TERMINAL", T::Texto},
        {"SITEF_PORTAPINPAD", T::Inteiro},
        {"SITEF_PARAMETROS", T::Texto},
        {"IMPRESSORA", T::Texto},
        {"IMP_MODELO", T::Texto},
        {"IMP_PORTA", T::Texto},
        {"IMP_VELOCIDADE", T::Inteiro},
        {"IMP_PAGINA_CODIGO", T::Texto},
        {"IMP_UMA_LINHA", T::Marca},
        {"IMP_ESPACOENTRELINHAS", T::Inteiro},
        {"ECF_LINHAS_ENTRE_CUPOM", T::Inteiro},
        {"IMP_QRCODE_LATERAL", T::Marca},
        {"IMP_IGNORA_FORMATACAO", T::Marca},
        {"IMP_MARGEM_TOPO", T::Decimal},
        {"IMP_MARGEM_RODAPE", T::Decimal},
        {"IMP_MARGEM_ESQUERDA", T::Decimal},
        {"IMP_MARGEM_DIREITA", T::Decimal},
        {"BAL_MODELO", T::Texto},
        {"BAL_PORTA", T::Texto},
        {"BAL_VELOCIDADE", T::Inteiro},
        {"BAL_MONITORAR", T::Marca},
        {"BAL_TIMEOUT", T::Inteiro},
        {"BAL_DATA_BITS", T::Inteiro},
        {"BAL_STOP_BITS", T::Texto},
        {"BAL_PARIDADE", T::Texto},
        {"BAL_CONTROLE_FLUXO", T::Texto},
        {"APP_EMAIL", T::Texto},
        {"SMTP_SERVIDOR", T::Texto},
        {"SMTP_PORTA", T::Texto},
        {"SMTP_USUARIO", T::Texto},
        {"SMTP_SENHA", T::Texto},
        {"SMTP_SSL", T::Marca},
        {"SMTP_TLS", T::Marca},
        {"NFE_WS_PROXY_HOST", T::Texto},
        {"NFE_WS_PROXY_PORTA", T::Texto},
        {"NFE_WS_PROXY_USUARIO", T::Texto},
        {"NFE_WS_PROXY_SENHA", T::Texto},
        {"MODO_ROBO", T::Marca},
        {"GRAVAR_LOG", T::Marca},
        {"DESCRICAO_GRANDE", T::Marca},
        {"RPL_TEMPO_RECEBE", T::Inteiro},
        {"RPL_TEMPO_ENVIO", T::Inteiro},
        {"NUMERO_CAIXA", T::Inteiro},
    };
    std::vector<TColunaRegistro> c;
    for (const auto& [nome, tipo] : colunas)
        c.push_back({QString::fromLatin1(nome), tipo});
    return c;
}

// The values a terminal's first row starts with.
QHash<QString, QString> PadroesTerminal() {
    // Columns given no entry here start as empty text, which Gravar stores as null for text and
    // number columns.
    QHash<QString, QString> p;
    // ValorBanco would write "N" for an empty mark anyway; the entries make a row that does not
    // exist yet already read as "N" before it is saved.
    for (const char* n : {"TELA_INTEIRA", "GRAVAR_LOG", "DESCRICAO_GRANDE", "BAL_MONITORAR", "MODO_ROBO", "TEF_TEFDISC",
                          "TEF_TEFDIAL", "TEF_HIPERTEF", "IMP_UMA_LINHA", "IMP_QRCODE_LATERAL", "IMP_IGNORA_FORMATACAO",
                          "SMTP_SSL", "SMTP_TLS", "CONTROLAR_TURNO", "TEF_SITEF"})
        p.insert(QString::fromLatin1(n), QStringLiteral("N"));
    // Each text must parse as its column's type, because an insert converts all columns: a word
    // under BAL_VELOCIDADE would make the first save of a terminal raise.
    const std::pair<const char*, const char*> valores[] = {
        {"BAL_MODELO", "balNenhum"},     {"BAL_PORTA", "COM1"},
        {"BAL_VELOCIDADE", "9600"},      {"BAL_TIMEOUT", "10"},
        {"BAL_DATA_BITS", "8"},          {"BAL_STOP_BITS", "s2"},
        {"BAL_PARIDADE", "pNone"},       {"BAL_CONTROLE_FLUXO", "hsRTS_CTS"},
        {"RPL_TEMPO_RECEBE", "5"},       {"RPL_TEMPO_ENVIO", "5"},
        {"SITEF_PORTAPINPAD", "0"},      {"APP_TIPO", "NFCE"},
        {"IMP_PORTA", "COM1"},           {"IMP_VELOCIDADE", "9600"},
        {"IMP_PAGINA_CODIGO", "pc1252"}, {"NUMERO_CAIXA", "1"},
        {"NFE_WS_TIPO_SSL", "0"},
    };
    for (const auto& [n, v] : valores)
        p.insert(QString::fromLatin1(n), QString::fromLatin1(v));
    return p;
}

QString TextoDoBanco(const TValor& v, TTipoColuna tipo) {
    if (v.Nulo()) return {};
    const QString t = v.ComoTexto();
    // Text is kept exactly as stored, spaces included. Marks and numbers lose their padding, so "S
    // " reads as "S".
    return tipo == T::Texto ? t : t.trimmed();
}

} // namespace

TRegistroCentral::TRegistroCentral(QString tabela, QString colunaChave, int chave, std::vector<TColunaRegistro> colunas,
                                   QHash<QString, QString> padroesNovo)
    : FTabela(std::move(tabela)), FColunaChave(std::move(colunaChave)), FChave(chave), FColunas(std::move(colunas)),
      FPadroesNovo(std::move(padroesNovo)) {}

// No new-row values are passed, so a missing company row shows every column empty.
TRegistroCentral TRegistroCentral::Empresa() {
    return {QStringLiteral("TB_EMPRESA"), QStringLiteral("ID_EMPRESA"), 1, ColunasEmpresa()};
}

TRegistroCentral TRegistroCentral::Terminal(int terminal) {
    return {QStringLiteral("TB_ECF_CONFIGURACAO"), QStringLiteral("ID_CONFIGURACAO"), terminal, ColunasTerminal(),
            PadroesTerminal()};
}

// The comparison is exact and case-sensitive: "BAL_PORTA" is found, "bal_porta" is not.
bool TRegistroCentral::TemColuna(const QString& coluna) const {
    for (const TColunaRegistro& c : FColunas)
        if (c.Nome == coluna) return true;
    return false;
}

// Gravar and the public accessors pass names through here, so an unlisted name raises before it
// can be used. The reference points into FColunas and lives only as long as that vector is
// unchanged.
const TColunaRegistro& TRegistroCentral::Coluna(const QString& nome) const {
    for (const TColunaRegistro& c : FColunas)
        if (c.Nome == nome) return c;
    throw EArgumentException(QStringLiteral("Coluna fora do cadastro de %1: %2").arg(FTabela, nome));
}

void TRegistroCentral::Carregar(BancoDados::TTransacao& tx, const TSegredosBanco* segredos) {
    QStringList nomes;
    for (const TColunaRegistro& c : FColunas)
        nomes << c.Nome;
    const auto linha = tx.ConsultarRegistro(
        QStringLiteral("select %1 from %2 where %3 = :ID").arg(nomes.join(QStringLiteral(", ")), FTabela, FColunaChave),
        {{QStringLiteral("ID"), FChave}});
    // The old state is cleared only after the query returned, so a failed read leaves the previous
    // values and flags intact.
    FCarregados.clear();
    FIlegiveis.clear();
    FEmClaro.clear();
    FExiste = linha.has_value();
    FGravado = false;
    for (const TColunaRegistro& c : FColunas) {
        // New-row values apply only when the row is missing; a null in an existing row stays empty
        // and is not replaced by one.
        QString valor = FExiste ? TextoDoBanco(linha->Valor(c.Nome), c.Tipo) : FPadroesNovo.value(c.Nome);
        if (FExiste && TSegredosBanco::ColunaSecreta(c.Nome) && !valor.isEmpty()) {
            if (!TSegredosBanco::Protegido(valor)) FEmClaro << c.Nome;
            QString claro;
            // A protected value that does not open reads the same in both maps, so it does not
            // count as changed and an update leaves the stored text alone.
            if (!segredos || !segredos->TentarAbrir(c.Nome, valor, claro)) FIlegiveis << c.Nome;
            valor = claro;
        }
        FCarregados.insert(c.Nome, valor);
    }
    FAtuais = FCarregados;
}

QString TRegistroCentral::Valor(const QString& coluna) const {
    (void)Coluna(coluna);
    return FAtuais.value(coluna);
}

QString TRegistroCentral::ValorCarregado(const QString& coluna) const {
    (void)Coluna(coluna);
    return FCarregados.value(coluna);
}

void TRegistroCentral::DefinirValor(const QString& coluna, const QString& valor) {
    (void)Coluna(coluna);
    // The text is not checked against the column type here; a bad number only raises in ValorBanco
    // during Gravar. Setting the loaded text again undoes the change.
    FAtuais.insert(coluna, valor);
}

// Compares texts, not meanings: "09600" over a loaded "9600" counts as a change.
QStringList TRegistroCentral::ColunasAlteradas() const {
    QStringList r;
    for (const TColunaRegistro& c : FColunas)
        if (FAtuais.value(c.Nome) != FCarregados.value(c.Nome)) r << c.Nome;
    return r;
}

TValor TRegistroCentral::ValorBanco(const TColunaRegistro& c, TSegredosBanco& segredos) const {
    const QString v = FAtuais.value(c.Nome);
    // Tested before parsing, so a blank number becomes null instead of raising the "informe um
    // numero" errors.
    if (v.trimmed().isEmpty() && (c.Tipo == T::Inteiro || c.Tipo == T::Decimal)) return {};
    switch (c.Tipo) {
    case T::Texto:
        if (v.isEmpty()) return {};
        return TSegredosBanco::ColunaSecreta(c.Nome) ? TValor(segredos.Proteger(c.Nome, v)) : TValor(v);
    // A mark is never null: " s " gives "S", while "x" or empty text gives "N".
    case T::Marca: return v.trimmed().toUpper() == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("N");
    case T::Inteiro: {
        bool ok = false;
        // The whole text must be an integer that fits an int, so "12x" and "12.5" are both
        // refused.
        const int n = v.trimmed().toInt(&ok);
        if (!ok) throw EArgumentException(QStringLiteral("%1: informe um numero inteiro").arg(c.Nome));
        return n;
    }
    case T::Decimal: {
        const auto d = Currency::FromString(v);
        if (!d) throw EArgumentException(QStringLiteral("%1: informe um numero").arg(c.Nome));
        return *d;
    }
    }
    return {};
}

void TRegistroCentral::Gravar(BancoDados::TTransacao& tx, TSegredosBanco& segredos) {
    QStringList colunas = FExiste ? ColunasAlteradas() : QStringList();
    // A secret can be both edited and still stored in the clear; the check keeps its column from
    // appearing twice in the set clause.
    if (FExiste) {
        // A secret still in the clear is written protected with this save.
        for (const QString& c : FEmClaro)
            if (!colunas.contains(c)) colunas << c;
    } else if (Alterado()) {
        // An insert names every column, because untouched new-row values equal the loaded ones and
        // would not show as changed. Without any edit, a missing row is not inserted at all.
        for (const TColunaRegistro& c : FColunas)
            colunas << c.Nome;
    }
    if (colunas.isEmpty()) return;

    // Statement text from the fixed column list; every value is a parameter.
    QStringList partes;
    // The position in the list ties a placeholder to its value below: changing BAL_PORTA and
    // BAL_VELOCIDADE gives "BAL_PORTA = :P0, BAL_VELOCIDADE = :P1".
    for (int i = 0; i < colunas.size(); ++i)
        partes << (FExiste ? QStringLiteral("%1 = :P%2").arg(colunas[i]).arg(i) : QStringLiteral(":P%1").arg(i));
    const QString sql = FExiste ? QStringLiteral("update %1 set %2 where %3 = :ID")
                                      .arg(FTabela, partes.join(QStringLiteral(", ")), FColunaChave)
                                : QStringLiteral("insert into %1 (%2, %3) values (:ID, %4)")
                                      .arg(FTabela, FColunaChave, colunas.join(QStringLiteral(", ")),
                                           partes.join(QStringLiteral(", ")));
    BancoDados::TComando comando = tx.Preparar(sql);
    comando.Definir(QStringLiteral("ID"), FChave);
    // All values are converted before Executar, so one invalid number raises without the statement
    // having run.
    for (int i = 0; i < colunas.size(); ++i)
        comando.Definir(QStringLiteral("P%1").arg(i), ValorBanco(Coluna(colunas[i]), segredos));
    // An update affects zero rows when the row was deleted after Carregar; raising lets the caller
    // roll back instead of taking the save as done.
    if (comando.Executar() != 1)
        throw EInvalidOpException(QStringLiteral("Registro de %1 nao encontrado para gravar").arg(FTabela));
    // The loaded values stay as they are here, since the caller's transaction may still be rolled
    // back; Confirmar moves them forward.
    FGravado = true;
}

void TRegistroCentral::Confirmar() {
    if (!FGravado) return;
    // Must run before FCarregados is overwritten, otherwise no column would differ and a retyped
    // secret would stay listed as unreadable.
    for (const QString& c : ColunasAlteradas())
        FIlegiveis.removeAll(c);
    FEmClaro.clear();
    FCarregados = FAtuais;
    // After an insert the row exists, so the next Gravar builds an update.
    FExiste = true;
    FGravado = false;
}

// FEmClaro is not touched, so secrets stored in the clear are still rewritten by the next Gravar.
void TRegistroCentral::Descartar() { FAtuais = FCarregados; }

} // namespace Kestro::PDV::Composicao
