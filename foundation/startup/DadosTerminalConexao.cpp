// The terminal's own data as the connection module reads it.
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/RegistroLog.h"
#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Infraestrutura {

using namespace Kestro::BancoDados;

namespace {

// Both joins are left joins, so the company row still comes back when its city is not in
// TB_CIDADE; COD_IBGE and PERFIL are then null and readers must allow for it. The city is matched
// by name and state, not by a key. CONTROLE hashes a USER_SESSION variable, which in Firebird
// belongs to one connection, so its value depends on the session key set on the connection that
// runs this query.
const QString SqlEmpresa = QStringLiteral(
    "select E.CNPJ, E.RAZAO_SOCIAL, E.NOME_FANTASIA, E.PERFIL_FISCAL, E.TIPO_ATIVIDADE, E.INSCR_ESTADUAL, "
    "E.INSCR_MUNICIPAL, E.SUFRAMA, E.ENDERECO, E.NUMERO, E.COMPLEMENTO, E.BAIRRO, E.CIDADE, E.UF, E.CEP, "
    "E.CONTATO, E.FONE, E.EMAIL, E.ALTERADO, HASH(RDB$GET_CONTEXT('USER_SESSION', 'KESTRO_KEY')) as CONTROLE, "
    "E.DT_ESTOQUE, E.ECF_ATUALIZOU_ESTOQUE, C.COD_IBGE, E.PROGRAMA_CREDITO_DF, U.PERFIL, E.NIRE, E.CRT "
    "from TB_EMPRESA E "
    "left join TB_CIDADE C on C.DESCRICAO = E.CIDADE and C.UF = E.UF "
    "left join TB_UF U on U.UF = C.UF "
    "where E.ID_EMPRESA = 1");

// Keeps the digits in their order and drops the rest: "01310-100" gives "01310100", and text
// without digits gives an empty string.
QString Digitos(const QString& texto) {
    QString d;
    for (const QChar c : texto)
        if (c.isDigit()) d += c;
    return d;
}

// The trim removes the blanks with which fixed-width CHAR columns are padded. Column names go
// through fromLatin1, so they must stay plain ASCII.
QString TextoColuna(const TRegistro& r, const char* coluna) { return r.Texto(QString::fromLatin1(coluna)).trimmed(); }

} // namespace

// ---- company and issuer ----

TConsulta TDtmConexao::AbrirEmpresa() const { return AbrirConsulta(Datasets(), SqlEmpresa); }

// Without a company row the result is a default-constructed issuer, not an error, so callers have
// to check the fields they depend on.
TEmitenteNFCe TDtmConexao::LerEmitenteFiscal() const {
    TEmitenteNFCe e;
    const TConsulta empresa = AbrirEmpresa();
    if (empresa.Vazia()) return e;
    const TRegistro& r = empresa.Primeiro();
    e.CNPJ = TextoColuna(r, "CNPJ");
    e.IE = TextoColuna(r, "INSCR_ESTADUAL");
    e.RazaoSocial = TextoColuna(r, "RAZAO_SOCIAL");
    e.Fantasia = TextoColuna(r, "NOME_FANTASIA");
    e.Telefone = TextoColuna(r, "FONE");
    // The postal code becomes a number and loses its leading zeros: "01310-100" turns into
    // 1310100, so whoever prints it must pad it back to eight digits. A blank column gives 0,
    // because toInt returns 0 on failure.
    e.CEP = Digitos(TextoColuna(r, "CEP")).toInt();
    e.Logradouro = TextoColuna(r, "ENDERECO");
    e.Numero = TextoColuna(r, "NUMERO");
    e.Complemento = TextoColuna(r, "COMPLEMENTO");
    e.Bairro = TextoColuna(r, "BAIRRO");
    // The column is null when the join in SqlEmpresa found no matching city; 0 therefore stands
    // for a city without a known code.
    e.CodigoMunicipio = r.Nulo(QStringLiteral("COD_IBGE")) ? 0 : r.Inteiro(QStringLiteral("COD_IBGE"));
    e.Municipio = TextoColuna(r, "CIDADE");
    e.UF = TextoColuna(r, "UF");
    e.CRT = r.Nulo(QStringLiteral("CRT")) ? 0 : r.Inteiro(QStringLiteral("CRT"));
    return e;
}

QString TDtmConexao::ConsultarUFEmpresa() const {
    const TConsulta empresa = AbrirEmpresa();
    return empresa.Vazia() ? QString() : TextoColuna(empresa.Primeiro(), "UF");
}

int TDtmConexao::RegimeTributarioEmpresa() const {
    const TConsulta empresa = AbrirEmpresa();
    // The || binds tighter than the ?:, so either an empty result or a null CRT gives 0. Vazia is
    // tested first, which keeps Primeiro from being called on an empty result.
    return empresa.Vazia() || empresa.Primeiro().Nulo(QStringLiteral("CRT")) ? 0 : empresa.Primeiro().Inteiro(QStringLiteral("CRT"));
}

// Runs its own query instead of AbrirEmpresa: it takes the row with the lowest ID_EMPRESA,
// whatever that number is, and needs neither the joins nor the session key.
QString TDtmConexao::GetClicheEmpresa() const {
    const TConsulta empresa = AbrirConsulta(
        Datasets(), QStringLiteral("select first 1 RAZAO_SOCIAL, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, FONE "
                                   "from TB_EMPRESA order by ID_EMPRESA"));
    if (empresa.Vazia()) return {};
    const TRegistro& r = empresa.Primeiro();
    // Builds three lines separated by line feeds: name; street, number and district; city, state,
    // postal code and phone. The separators are written even when a column is blank. Punctuation
    // stored in the postal code and phone is stripped first, since the masks bring their own:
    // 01310100 fits the first one as 01.310-100.
    return TextoColuna(r, "RAZAO_SOCIAL") + u'\n' + TextoColuna(r, "ENDERECO") + QStringLiteral(", ") +
           TextoColuna(r, "NUMERO") + QStringLiteral(" - ") + TextoColuna(r, "BAIRRO") + u'\n' + TextoColuna(r, "CIDADE") +
           u'/' + TextoColuna(r, "UF") + QStringLiteral(" Cep:") +
           AplicarMascara(QStringLiteral("99\\.999\\-999;0;_"), Digitos(TextoColuna(r, "CEP"))) + QStringLiteral(" Tel:") +
           AplicarMascara(QStringLiteral("\\(99\\) 9999\\.9999;0;_"), Digitos(TextoColuna(r, "FONE")));
}

// The key comes from the terminal's configuration row, the name and city from the company row.
// Either row may be missing, and its fields then keep their defaults. Although this is a read,
// AbrirConfiguracaoTerminal may insert or update the terminal's row on the way.
TDadosPixManual TDtmConexao::LerDadosPixManual() const {
    TDadosPixManual d;
    const TConsulta terminal = AbrirConfiguracaoTerminal();
    if (!terminal.Vazia()) d.Chave = TextoColuna(terminal.Primeiro(), "PIX_CHAVE");
    const TConsulta empresa = AbrirEmpresa();
    if (!empresa.Vazia()) {
        d.Nome = TextoColuna(empresa.Primeiro(), "RAZAO_SOCIAL");
        d.Cidade = TextoColuna(empresa.Primeiro(), "CIDADE");
    }
    return d;
}

// The inner join leaves out an accountant whose city is not in TB_CIDADE. Since "first 1" applies
// after the join, the row returned is the lowest ID_CONTADOR among those with a known city, and
// the result can be empty.
TConsulta TDtmConexao::AbrirContador() const {
    return AbrirConsulta(Datasets(),
                         QStringLiteral("select first 1 T.NOME, T.CRC, T.CPF, T.CNPJ, T.ENDERECO, T.NUMERO, T.COMPLEMENTO, "
                                        "T.BAIRRO, T.CEP, T.FONE, T.EMAIL, C.COD_IBGE "
                                        "from TB_CONTADOR T join TB_CIDADE C on C.DESCRICAO = T.CIDADE "
                                        "order by T.ID_CONTADOR"));
}

// ---- terminal configuration row ----

void TDtmConexao::PrepararConsultaConfiguracaoTerminal(TConsulta& consulta) const {
    // Only binds the connection, the statement and the terminal number; the caller opens the
    // query. The number is read now, so a later change in the configuration needs a new
    // preparation.
    consulta.DefinirConexao(Datasets());
    consulta.Preparar(QStringLiteral("select * from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = :NUMEROECF"),
                      {{QStringLiteral("NUMEROECF"), FConfig.PDV().NumeroTerminal()}});
}

// Reads the row, creates it when missing, fills a null MODO_ROBO, and reopens the query after each
// of these steps so that the caller sees what is now stored.
TConsulta TDtmConexao::AbrirConfiguracaoTerminal() const {
    TConsulta consulta;
    PrepararConsultaConfiguracaoTerminal(consulta);
    consulta.SomenteLeitura = true;
    consulta.Abrir();
    const int terminal = FConfig.PDV().NumeroTerminal();
    // A terminal number that is not positive gets no row; the caller then receives an empty query.
    if (consulta.Vazia() && terminal > 0) {
        try {
            TTransacao tx = Datasets().IniciarTransacao();
            // RDB$DATABASE holds exactly one row, so this select yields one row to insert, or none
            // when the configuration already exists. The "not exists" cannot see a row another
            // transaction has not committed yet, which is why the key violation and lock conflict
            // are still handled below.
            tx.Executar(QStringLiteral(
                            "insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, MODO_ROBO, ECF_DATA_BITS, "
                            "ECF_CONTROLE_FLUXO, ECF_LINHAS_ENTRE_CUPOM) "
                            "select :ID, 'NFCE', 'N', 8, 'hsNenhum', 6 from RDB$DATABASE "
                            "where not exists (select 1 from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = :ID)"),
                        {{QStringLiteral("ID"), terminal}});
            tx.Confirmar();
        } catch (const EBancoDados& e) {
            // Another start of the same terminal created it first.
            if (!e.ViolacaoChaveUnica() && !e.ConflitoBloqueio()) throw;
        }
        // Runs whether the row was inserted here or by the other start, because the result read
        // earlier is still the empty one.
        consulta.Abrir();
    }
    // Covers rows that already existed without this value. The update repeats the null test, so a
    // value stored between the read and the update is kept.
    if (!consulta.Vazia() && consulta.Primeiro().Nulo(QStringLiteral("MODO_ROBO"))) {
        TTransacao tx = Datasets().IniciarTransacao();
        tx.Executar(QStringLiteral("update TB_ECF_CONFIGURACAO set MODO_ROBO = 'N' "
                                   "where ID_CONFIGURACAO = :ID and MODO_ROBO is null"),
                    {{QStringLiteral("ID"), terminal}});
        tx.Confirmar();
        consulta.Abrir();
    }
    return consulta;
}

// ---- cash movement and parameters ----

void TDtmConexao::RecarregarMovimentoCaixa() {
    const TConsulta c = AbrirConsulta(Datasets(),
                                      QStringLiteral("select DIA_ABERTO, DATA_ATUAL, ID_OPERADOR, ID_SUPERVISOR "
                                                     "from TB_ECF_MOVIMENTO where ID_MOVIMENTO = :TERMINAL"),
                                      {{QStringLiteral("TERMINAL"), FConfig.PDV().NumeroTerminal()}});
    // Clearing comes after the query and before the empty test: a failed query leaves the previous
    // movement in place, while a terminal without a row ends up with a blank one.
    FMovimentoCaixa = TMovimentoCaixa();
    if (c.Vazia()) return;
    const TRegistro& r = c.Primeiro();
    // Columns are read by position, so these indexes must follow the order of the select list.
    FMovimentoCaixa.DiaAberto = r.Texto(0).trimmed();
    FMovimentoCaixa.DataAtual = r.Data(1);
    FMovimentoCaixa.Operador = r.Inteiro(2);
    FMovimentoCaixa.Supervisor = r.Inteiro(3);
}

void TDtmConexao::RegistrarOperadorCaixa(int operador, int supervisor) {
    TTransacao tx = Datasets().IniciarTransacao();
    // An operador of 0 means nobody is at the register: both columns are set to null, whatever
    // supervisor holds.
    const int64_t linhas = tx.Executar(
        QStringLiteral("update TB_ECF_MOVIMENTO set ID_OPERADOR = :OPERADOR, ID_SUPERVISOR = :SUPERVISOR "
                       "where ID_MOVIMENTO = :TERMINAL"),
        {{QStringLiteral("OPERADOR"), operador == 0 ? TValor() : TValor(operador)},
         {QStringLiteral("SUPERVISOR"), operador == 0 ? TValor() : TValor(supervisor)},
         {QStringLiteral("TERMINAL"), FConfig.PDV().NumeroTerminal()}});
    // Thrown before Confirmar, so the change is not committed and the movement in memory stays as
    // it was.
    if (linhas != 1) throw EDatabaseError(QStringLiteral("Movimento de caixa do terminal nao encontrado"));
    tx.Confirmar();
    // The copy in memory changes only after the commit, so a failed update does not show up in
    // MovimentoCaixa.
    FMovimentoCaixa.Operador = operador;
    FMovimentoCaixa.Supervisor = supervisor;
}

void TDtmConexao::RecarregarParametrosPDV() {
    const TConsulta c = AbrirConsulta(Datasets(),
                                      QStringLiteral("select VENDA_QTDE_ZERO, DTHR_CARGA, CONFIRMA_SUPERVISOR, "
                                                     "DESCACRES_TOTAL_CUPOM, BALANCA_MASCARA, DIGITA_VENDA_POS "
                                                     "from TB_ECF_PARAMETRO where ID_PARAMETRO = 1"));
    // Values are gathered in a local object and assigned at the end, so an exception on the way
    // leaves the previous parameters whole.
    TParametrosPDV p;
    if (!c.Vazia()) {
        const TRegistro& r = c.Primeiro();
        p.VendaQtdeZero = r.Texto(0).trimmed();
        p.DataCarga = r.DataHora(1);
        p.ConfirmaSupervisor = r.Texto(2).trimmed();
        p.AjusteTotalCupom = r.Texto(3).trimmed();
        // The one text here that is not trimmed; blanks in the mask are kept as stored.
        p.MascaraBalanca = r.Texto(4);
        p.DigitaVendaPOS = r.Texto(5).trimmed();
    }
    // The terminal's own setting in section VENDA takes precedence, and the database column serves
    // as the default passed to ReadBool. The result is normalised: a column holding anything but
    // "S", with no local setting, becomes "N".
    const auto decidir = [this](const char* chave, const QString& coluna) {
        return FConfig.ReadBool(QStringLiteral("VENDA"), QLatin1String(chave), coluna == QLatin1String("S"))
                   ? QStringLiteral("S")
                   : QStringLiteral("N");
    };
    p.AjusteTotalCupom = decidir("AjusteTotalCupom", p.AjusteTotalCupom);
    p.DigitaVendaPOS = decidir("DigitaVendaPOS", p.DigitaVendaPOS);
    FParametrosPDV = p;
}

// ---- users ----

TConsulta TDtmConexao::AbrirOperadores() const {
    // Supervisors (type S) are listed together with operators, matching the types
    // ConferirSenhaOperador accepts.
    TConsulta consulta = CriarConsultaLocal();
    consulta.Abrir(QStringLiteral("select ID_USUARIO, NOME from TB_USUARIO where TIPO in ('O', 'S') and ATIVO = 'S' "
                                  "order by NOME"));
    return consulta;
}

void TDtmConexao::AbrirSupervisoresAtivos(TConsulta& consulta) const {
    // A connection the caller has already bound is kept; otherwise the shared one is used, and
    // Datasets throws if it is not open yet.
    if (!consulta.Conexao()) consulta.DefinirConexao(Datasets());
    consulta.Abrir(QStringLiteral("select ID_USUARIO, NOME from TB_USUARIO where TIPO = 'S' and ATIVO = 'S' order by NOME"));
}

void TDtmConexao::AbrirUsuariosAtivos(TConsulta& consulta) const {
    if (!consulta.Conexao()) consulta.DefinirConexao(Datasets());
    consulta.Abrir(QStringLiteral("select ID_USUARIO, NOME from TB_USUARIO where ATIVO = 'S' order by NOME"));
}

// The user type and the active flag are part of the where clause, so an inactive user, or an
// operator where a supervisor is required, is reported as not found rather than as a wrong
// password.
int TDtmConexao::ConferirSenha(int idUsuario, bool somenteSupervisor, const QString& senhaDigitada) const {
    // The stored password is read here and dropped here: no screen ever holds it.
    TConexao conexao = CriarConexaoLocal();
    conexao.Abrir();
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto linha = tx.ConsultarRegistro(
        somenteSupervisor
            ? QStringLiteral("select SENHA from TB_USUARIO where ID_USUARIO = :ID and TIPO = 'S' and ATIVO = 'S'")
            : QStringLiteral("select SENHA from TB_USUARIO where ID_USUARIO = :ID and TIPO in ('O', 'S') and ATIVO = 'S'"),
        {{QStringLiteral("ID"), idUsuario}});
    tx.Confirmar();
    // The lambda dereferences linha, which is valid only when a row was found; the flag passed
    // before it carries that condition.
    return ConferirSenhaUsuario(linha.has_value(), [&] { return linha->Texto(0); }, senhaDigitada);
}

int TDtmConexao::ConferirSenhaOperador(int idUsuario, const QString& senhaDigitada) const {
    return ConferirSenha(idUsuario, false, senhaDigitada);
}

int TDtmConexao::ConferirSenhaSupervisor(int idUsuario, const QString& senhaDigitada) const {
    return ConferirSenha(idUsuario, true, senhaDigitada);
}

bool TDtmConexao::ValidarOperador() {
    // With no screen supplied the answer is false, so nobody counts as confirmed. The screen gets
    // a factory rather than an open query and can fetch a fresh list whenever it calls it.
    if (!FAmbiente.TelaValidarOperador) return false;
    return FAmbiente.TelaValidarOperador([this] { return AbrirOperadores(); });
}

bool TDtmConexao::ValidarSupervisor() {
    if (FParametrosPDV.ConfirmaSupervisor != QLatin1String("S")) return true;
    return ValidarSupervisorObrigatorio();
}

bool TDtmConexao::ValidarSupervisorObrigatorio() {
    // A missing screen or supervisor object refuses the operation instead of letting it through.
    if (!FAmbiente.TelaValidarSupervisor || !FSupervisor) return false;
    return FAmbiente.TelaValidarSupervisor(Datasets(), *FSupervisor);
}

// Goes straight to the mandatory check, so ConfirmaSupervisor does not waive it here.
bool TDtmConexao::ValidarSupervisorTEF() { return ValidarSupervisorObrigatorio(); }

// ---- lookups ----

int TDtmConexao::GetIDFinalizadora(const QString& descricao) const {
    TConsulta consulta = CriarConsultaLocal();
    // Only the argument is normalised, " Dinheiro " becoming "DINHEIRO"; the column is compared as
    // stored.
    const QString procurada = descricao.trimmed().toUpper();
    consulta.Abrir(QStringLiteral("select first 1 ID_FINALIZADORA from TB_FINALIZADORA where DESCRICAO = :DESCRICAO "
                                  "order by ID_FINALIZADORA"),
                   {{QStringLiteral("DESCRICAO"), procurada}});
    if (consulta.Vazia()) {
        // The legacy answer is the first payment form; leave a trace of it.
        RegistrarLogPDV(QStringLiteral("Finalizadora \"%1\" nao cadastrada; usada a finalizadora 1").arg(procurada));
        return 1;
    }
    return consulta.Primeiro().Inteiro(0);
}

// There is no filter on ATIVO, so the names of deactivated users can still be shown.
QString TDtmConexao::GetNomeUsuario(int idUsuario) const {
    const TConsulta c = AbrirConsulta(Datasets(), QStringLiteral("select NOME from TB_USUARIO where ID_USUARIO = :ID"),
                                      {{QStringLiteral("ID"), idUsuario}});
    return c.Vazia() ? QString() : c.Primeiro().Texto(0);
}

// Searches all values of TABELA, unlike GetCEST, which looks only at TABELA 0; a code can exist
// here and still have no CEST there.
bool TDtmConexao::IsNCMExisteIBPT(const QString& ncm) const {
    TConsulta consulta = CriarConsultaLocal();
    consulta.Abrir(QStringLiteral("select first 1 1 from TB_IBPT where CODIGO = :CODIGO"),
                   {{QStringLiteral("CODIGO"), FormatarCodigoNCM(ncm)}});
    return !consulta.Vazia();
}

QString TDtmConexao::GetCEST(const QString& ncm) const {
    TConsulta consulta = CriarConsultaLocal();
    consulta.Abrir(QStringLiteral("select first 1 CEST from TB_IBPT where TABELA = 0 and CODIGO = :CODIGO"),
                   {{QStringLiteral("CODIGO"), FormatarCodigoNCM(ncm)}});
    // Punctuation is removed, so "01.001.00" comes back as "0100100". An empty string covers both
    // an unknown code and a row without digits in CEST.
    return consulta.Vazia() ? QString() : Digitos(consulta.Primeiro().Texto(0));
}

QString TDtmConexao::GetDescricaoANP(int codigoANP) const {
    const TConsulta c = AbrirConsulta(Datasets(),
                                      QStringLiteral("select produto from tb_codigo_anp where id_codigo_anp = :CODIGO"),
                                      {{QStringLiteral("CODIGO"), codigoANP}});
    return c.Vazia() ? QString() : c.Primeiro().Texto(0).trimmed();
}

} // namespace Kestro::PDV::Infraestrutura
