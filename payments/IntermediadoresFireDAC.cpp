/*
 * Stores intermediary records in one table, guarding each save with the revision the caller read.
 * Salvar normalises, validates, writes in a transaction of its own and commits only if exactly one
 * row was affected. Carregar and Listar read in read transactions that they end with Desfazer, as
 * there is nothing to commit. EmSessaoLocal builds a connection and a store for the length of one
 * callback.
 */
#include "payments/IntermediadoresFireDAC.h"

#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Pagamentos {

using namespace BancoDados;

namespace {

const QString Colunas = QStringLiteral("select CODIGO, NOME, CNPJ, IDENT_ESTAB, ATIVO, REVISAO from TB_PDV_INTERMEDIADOR");

TIntermediador Ler(const TRegistro& r) {
    TIntermediador i;
    i.Codigo = r.Texto("CODIGO");
    i.Nome = r.Texto("NOME");
    i.CNPJ = r.Texto("CNPJ");
    i.IdentificacaoEstabelecimento = r.Texto("IDENT_ESTAB");
    // A null ATIVO, or a value other than 1, reads as inactive, so a doubtful row cannot be chosen
    // for a payment.
    i.Ativo = !r.Nulo("ATIVO") && r.Inteiro("ATIVO") == 1;
    i.Revisao = r.Inteiro("REVISAO");
    return i;
}

[[noreturn]] void AlteradoPorOutraOperacao() {
    throw EIntermediador(QStringLiteral("Cadastro alterado por outra operacao. Recarregue antes de salvar."));
}

} // namespace

TIntermediadoresFireDAC::TIntermediadoresFireDAC(std::shared_ptr<TConexao> Conexao, TValidarCNPJ ValidarCNPJ)
    : FConexao(std::move(Conexao)), FValidarCNPJ(std::move(ValidarCNPJ)) {
    // The members are tested, not the parameters, which have been moved from by now.
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (!FValidarCNPJ) throw EArgumentNilException(QStringLiteral("ValidarCNPJ"));
}

TIntermediador TIntermediadoresFireDAC::Salvar(const TIntermediador& Intermediador) {
    const TIntermediador n = Intermediador.Normalizado();
    n.Validar(FValidarCNPJ);
    // The commit below must cover this save alone, so work already under way on the connection is
    // not joined.
    if (FConexao->EmTransacao()) throw EIntermediador(QStringLiteral("Cadastro exige transacao propria."));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Padrao());
    int64_t linhas = 0;
    try {
        // A new record is inserted at revision 1; a saved one only over the revision read.
        TComando comando = tx.Preparar(
            n.Revisao == 0
                ? QStringLiteral("insert into TB_PDV_INTERMEDIADOR (CODIGO, NOME, CNPJ, IDENT_ESTAB, ATIVO, REVISAO) "
                                 "values (:CODIGO, :NOME, :CNPJ, :IDENT, :ATIVO, 1)")
                : QStringLiteral("update TB_PDV_INTERMEDIADOR set NOME = :NOME, CNPJ = :CNPJ, IDENT_ESTAB = :IDENT, "
                                 "ATIVO = :ATIVO, REVISAO = REVISAO + 1 where CODIGO = :CODIGO and REVISAO = :REVISAO"));
        comando.Definir(QStringLiteral("CODIGO"), n.Codigo);
        comando.Definir(QStringLiteral("NOME"), n.Nome);
        comando.Definir(QStringLiteral("CNPJ"), n.CNPJ);
        comando.Definir(QStringLiteral("IDENT"), n.IdentificacaoEstabelecimento);
        comando.Definir(QStringLiteral("ATIVO"), n.Ativo ? 1 : 0);
        // The insert text has no REVISAO parameter, as it writes the constant 1; only the update
        // compares the revision.
        if (n.Revisao != 0) comando.Definir(QStringLiteral("REVISAO"), n.Revisao);
        linhas = comando.Executar();
    } catch (const EBancoDados& e) {
        if (e.ViolacaoChaveUnica()) throw EIntermediador(QStringLiteral("Codigo do intermediador ja cadastrado."));
        // Another save holds the row right now: it changes the record under us.
        if (e.ConflitoBloqueio()) AlteradoPorOutraOperacao();
        throw;
    }
    // No row matches when the code is gone or the revision moved on: read at 3, saved elsewhere as
    // 4, the condition REVISAO = 3 finds nothing. Confirmar is then not reached.
    if (linhas != 1) AlteradoPorOutraOperacao();
    tx.Confirmar();
    TIntermediador salvo = n;
    // Repeats what the SQL stored without reading it back: 0 becomes 1 on insert, 4 becomes 5 on
    // update.
    salvo.Revisao = n.Revisao + 1;
    return salvo;
}

TIntermediador TIntermediadoresFireDAC::Carregar(const QString& Codigo) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    TIntermediador chave;
    chave.Codigo = Codigo;
    // The key goes through the same normalisation as a saved code, so " ab1 " finds "AB1".
    const QString codigo = chave.Normalizado().Codigo;
    const std::optional<TRegistro> r =
        tx.ConsultarRegistro(Colunas + QStringLiteral(" where CODIGO = :CODIGO"), {{"CODIGO", codigo}});
    tx.Desfazer();
    if (!r) throw EIntermediador(QStringLiteral("Intermediador nao encontrado."));
    return Ler(*r);
}

QList<TIntermediador> TIntermediadoresFireDAC::Listar() {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    QList<TIntermediador> lista;
    {
        // The inner block destroys the result set before the transaction it reads from is ended.
        TResultado r = tx.Consultar(Colunas + QStringLiteral(" order by CODIGO"));
        while (r.Proximo()) lista.append(Ler(r));
    }
    tx.Desfazer();
    return lista;
}

void TIntermediadoresFireDAC::EmSessaoLocal(const std::function<void(TParametrosConexao&)>& Configurar,
                                            const TValidarCNPJ& ValidarCNPJ,
                                            const std::function<void(IIntermediadores&)>& Executar) {
    TParametrosConexao parametros;
    if (Configurar) Configurar(parametros);
    auto conexao = std::make_shared<TConexao>(parametros);
    conexao->Abrir();
    TIntermediadoresFireDAC repositorio(conexao, ValidarCNPJ);
    // The store is a local object, so Executar must not keep the reference after it returns.
    Executar(repositorio);
}

} // namespace Kestro::PDV::Pagamentos
